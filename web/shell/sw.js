// Keeps every file of one build in a cache of its own, so the game starts
// offline after the first visit. The build writes the list and the version
// below; a new build is a new worker, whose cache replaces the old ones.
const VERSION = "__VERSION__";
const FILES = __FILES__;
// Files under this folder are cached when first fetched instead.
const LATER = __LATER__;
const PREFIX = "tessoro-";
const CACHE = PREFIX + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Checked with the server, never taken from the HTTP cache unasked: a
    // stale copy would be kept under the new version. What the page has
    // just loaded comes back as a 304.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: "no-cache" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page is asked for with ?seed= and ?lang=; the file is the same.
    const hit = await cache.match(request, { ignoreSearch: true }) ||
                (request.mode === "navigate" ? await cache.match("index.html") : undefined);
    if (hit) return hit;
    const response = await fetch(request);
    // The sounds' MP3 copies, which only a browser without Ogg Vorbis asks
    // for: kept from their first fetch, so such a browser plays offline too.
    if (response.status === 200 && later(request.url)) await cache.put(request, response.clone());
    return response;
  })());
});

function later(url) {
  const u = new URL(url, self.registration.scope);
  return u.origin === self.location.origin && u.pathname.startsWith(new URL(self.registration.scope).pathname + LATER);
}

// The page names each copy it fetched before this worker controlled it.
self.addEventListener("message", (event) => {
  const url = event.data && event.data.keep;
  if (typeof url !== "string" || !later(url)) return;
  const target = new URL(url, self.registration.scope).href;
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    if (!(await cache.match(target))) await cache.add(target);
  })());
});
