// Registers the offline cache once the page has loaded, so it never competes
// with the game's own files for the first start. Pages served over plain
// http from another machine are not a secure context: no worker there.
if ("serviceWorker" in navigator) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("offline cache unavailable:", e));
  });
}
