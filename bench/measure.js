// Timing for the benchmarks that drive the built program; the counterpart of measure.hpp.

/** The least of several measurements: whatever else the machine does only ever adds time. */
export async function bestOf(rounds, measure) {
  let best = Infinity;
  for (let round = 0; round < rounds; round++) best = Math.min(best, await measure());
  return best;
}

export function median(values) {
  return [...values].sort((a, b) => a - b)[values.length >> 1];
}

/** Prints one row of the table. */
export function report(what, measured, floor, target, unit = "ms") {
  const ratio = measured / floor;
  const figures = `${measured.toFixed(2)} ${unit} | ${floor.toFixed(2)} ${unit} | ${ratio.toFixed(2)}x`;
  console.log(`| ${what} | ${figures} | ${target}x | ${ratio <= target ? "met" : "MISSED"} |`);
}
