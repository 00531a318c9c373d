// Waiting for conditions, never for a fixed time.

import { setTimeout as sleep } from "node:timers/promises";

/** More time than anything should need, also on a heavily loaded machine. */
export const PATIENCE = Number(process.env.VESK_TEST_PATIENCE ?? 90) * 1000;

/**
 * The condition's first truthy value. A condition that throws is tried again, so it may be an assertion;
 * the last error is reported when time runs out.
 */
export async function eventually(condition, what = String(condition)) {
  const deadline = Date.now() + PATIENCE;
  for (;;) {
    let failure;
    try {
      const value = await condition();
      if (value) return value;
    } catch (error) {
      failure = error;
    }
    if (Date.now() > deadline)
      throw new Error(`gave up waiting for ${what}${failure ? `: ${failure.message}` : ""}`);
    await sleep(15);
  }
}
