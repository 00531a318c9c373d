// The agent knows only one window, so whatever a page would open in another opens in this one.
window.open = (url) => {
  if (url) location.href = url;
  return window;
};
document.addEventListener(
  "click",
  (event) => event.target.closest?.("a[target]")?.removeAttribute("target"),
  true,
);
document.addEventListener(
  "submit",
  (event) => event.target.closest?.("form[target=_blank]")?.removeAttribute("target"),
  true,
);
