// Reads and works a page for an agent. It is evaluated afresh for each operation and answers with JSON text;
// all that it leaves in the page is the number of each element.
// biome-ignore-all lint/performance/useDomNodeTextContent: the agent is to read what a person would see

// biome-ignore lint/correctness/noUnusedVariables: the application wraps this file in a call
function pageScript(op, arg) {
  const REF = "data-vesk-ref";
  const INTERACTIVE =
    "a[href], button, input:not([type=hidden]), select, textarea, summary, [role=button], [role=link], " +
    "[role=tab], [role=menuitem], [role=checkbox], [role=radio], [role=option], [onclick]";
  const LIMITS = {
    elements: 400,
    label: 100,
    options: 40,
    value: 200,
    text: 100000,
    wording: 3000,
    // Beyond what the agent is shown, so that the application can tell that it was cut.
    title: 1000,
    url: 10000,
  };
  // Lower frames are only the badge of an invisible captcha.
  const CAPTCHA_HEIGHT = 65;
  const CAPTCHA_SOURCE = /recaptcha|hcaptcha|turnstile|captcha|challenges\.cloudflare\.com/i;
  const CHECK_WORDING =
    /just a moment|verify (that )?you('|’)?re (a )?human|verify you are human|are you a robot|checking your browser|unusual traffic|complete the security check/i;
  const BUTTON_TYPES = ["submit", "button", "reset"];

  // Never through the middle of a character that takes two units.
  const cut = (text, length) => text.slice(0, length).replace(/[\ud800-\udbff]$/, "");
  const clean = (text) =>
    cut(
      String(text ?? "")
        .replace(/\s+/g, " ")
        .trim(),
      LIMITS.label,
    );
  const isBox = (element) => element.type === "checkbox" || element.type === "radio";
  const all = (selector) => [...document.querySelectorAll(selector)];

  function isVisible(element) {
    const { width, height } = element.getBoundingClientRect();
    const { visibility, display } = getComputedStyle(element);
    return width > 0 && height > 0 && visibility !== "hidden" && display !== "none";
  }

  function kindOf(element) {
    const tag = element.localName;
    if (tag === "input") return isBox(element) ? element.type : `input[${element.type || "text"}]`;
    if (tag === "a") return "link";
    if (["button", "select", "textarea"].includes(tag)) return tag;
    return element.getAttribute("role") || tag;
  }

  // Each read only when those before it gave nothing: the text of a long list box takes long to lay out.
  function labelOf(element) {
    const candidates = [
      () => element.getAttribute("aria-label"),
      () => element.labels?.[0]?.innerText,
      () => (element.localName === "select" ? "" : element.innerText),
      () => (element.localName === "input" && BUTTON_TYPES.includes(element.type) ? element.value : ""),
      () => element.getAttribute("placeholder"),
      () => element.getAttribute("title"),
      () => element.querySelector("img[alt]")?.alt,
      () => element.getAttribute("name"),
    ];
    for (const candidate of candidates) {
      const label = clean(candidate());
      if (label) return label;
    }
    return "";
  }

  function holdsText(element) {
    if (element.localName !== "input") return element.localName === "textarea";
    return !isBox(element) && element.type !== "image" && !BUTTON_TYPES.includes(element.type);
  }

  function describe(element, ref) {
    const described = { ref, kind: kindOf(element), label: labelOf(element) };
    described.disabled = element.disabled === true;
    // The address of a link in a drawing is no string.
    if (element instanceof HTMLAnchorElement) described.href = element.href;
    if (element.localName === "select") {
      described.value = clean(element.selectedOptions[0]?.text);
      described.options = [...element.options].slice(0, LIMITS.options).map((option) => clean(option.text));
    }
    if (holdsText(element))
      described.value = element.type === "password" ? "" : cut(element.value, LIMITS.value);
    if (isBox(element)) described.checked = Boolean(element.checked);
    return described;
  }

  function numberElements() {
    for (const element of all(`[${REF}]`)) element.removeAttribute(REF);
    const visible = [];
    for (const element of all(INTERACTIVE)) {
      if (visible.length === LIMITS.elements) break;
      if (isVisible(element)) visible.push(element);
    }
    // Numbered last: each change to the page would have it laid out again for the next measurement.
    const described = visible.map((element, index) => describe(element, index + 1));
    for (const [index, element] of visible.entries()) element.setAttribute(REF, index + 1);
    return described;
  }

  function humanCheck(text) {
    const isCaptcha = (frame) =>
      CAPTCHA_SOURCE.test(frame.src) &&
      isVisible(frame) &&
      frame.getBoundingClientRect().height >= CAPTCHA_HEIGHT;
    if (all("iframe").some(isCaptcha)) return "a captcha";
    const opening = `${document.title} ${text.slice(0, LIMITS.wording)}`;
    return CHECK_WORDING.test(opening) ? 'a "verify you\'re human" check' : null;
  }

  function snapshot() {
    const elements = numberElements();
    const text = cut(document.body?.innerText ?? "", LIMITS.text);
    const [url, title] = [cut(location.href, LIMITS.url), cut(document.title, LIMITS.title)];
    return { url, title, text, elements, blocked: humanCheck(text) };
  }

  function click(element) {
    if (element.localName === "a") element.removeAttribute("target");
    const box = element.getBoundingClientRect();
    const centre = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
    const init = { ...centre, bubbles: true, cancelable: true };
    for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup"]) {
      const Type = (type.startsWith("pointer") && window.PointerEvent) || MouseEvent;
      element.dispatchEvent(new Type(type, init));
    }
    // Only HTML elements have a click of their own; the shapes of a map do not.
    if (element.click) element.click();
    else element.dispatchEvent(new MouseEvent("click", init));
  }

  function choose(select, text) {
    const wanted = text.trim().toLowerCase();
    const options = [...select.options];
    const option =
      options.find((o) => o.text.trim().toLowerCase() === wanted || o.value.toLowerCase() === wanted) ??
      options.find((o) => o.text.toLowerCase().includes(wanted));
    if (!option) return `[${arg.ref}] has no option "${text}"`;
    select.value = option.value;
  }

  function setValue(element, text) {
    if (element.localName === "select") return choose(element, text);
    if (isBox(element)) {
      const wanted = !/^(false|no|off|0|unchecked)$/i.test(text.trim());
      if (element.checked !== wanted) element.click();
    } else if (element.localName === "input" || element.localName === "textarea") {
      // Frameworks hide the element's own setter, and overlook a change that goes through theirs.
      const { prototype } = element.localName === "input" ? HTMLInputElement : HTMLTextAreaElement;
      Object.getOwnPropertyDescriptor(prototype, "value").set.call(element, text);
    } else if (element.isContentEditable) {
      element.textContent = text;
    } else {
      return `[${arg.ref}] isn't something to type into; click it instead`;
    }
  }

  function pressEnter(element) {
    const init = { key: "Enter", code: "Enter", keyCode: 13, which: 13, bubbles: true, cancelable: true };
    const press = (type) => element.dispatchEvent(new KeyboardEvent(type, init));
    const allowed = press("keydown");
    press("keypress");
    press("keyup");
    const { form } = element;
    if (allowed && form) (form.requestSubmit ?? form.submit).call(form);
  }

  function fill(element) {
    const error = setValue(element, String(arg.text));
    if (error) return error;
    for (const type of ["input", "change"]) element.dispatchEvent(new Event(type, { bubbles: true }));
    if (arg.submit) pressEnter(element);
  }

  // `work` returns what went wrong, if anything did.
  function onElement(work) {
    const element = document.querySelector(`[${REF}="${Number(arg.ref)}"]`);
    if (!element) return { error: `there's no element [${arg.ref}] on the page now; take a new snapshot` };
    element.scrollIntoView({ block: "center" });
    // A field that this focuses gets a caret rather than all its text selected: keep-clipboard.js sees to it.
    element.focus?.();
    const error = work(element);
    return error ? { error } : { ok: true };
  }

  function perform() {
    if (op === "snapshot") return snapshot();
    if (op === "click") return onElement(click);
    if (op === "fill") return onElement(fill);
    if (op !== "back") return { error: `unknown browser action ${op}` };
    history.back();
    return { ok: true };
  }

  // Half a character has no UTF-8. `this[key]` passes over the toJSON that old libraries give to arrays.
  return JSON.stringify(perform(), function (key) {
    const value = this[key];
    return typeof value === "string" ? value.replace(/\p{Surrogate}/gu, "\ufffd") : value;
  });
}
