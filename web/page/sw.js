// The page's service worker: keeps the page, the program, the core pack and every pack fetched
// since, so a phone opens the game and plays the themes it has played with no network.
// make_site puts VELMORA_SW above this: the site's version, the files to keep at install, and
// every pack of this site. The page and program sit in a cache named by the version and are
// answered from it; packs (their names carry their hash) sit in one cache all versions share,
// pruned to this site's packs when a new version takes over.
"use strict";

const SHELL = "velmora-shell-" + VELMORA_SW.version;
const PACKS = "velmora-packs";

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const shell = await caches.open(SHELL);
      // Asked again of the server (cheap when unchanged): the browser's HTTP cache may hold an
      // older site's copies.
      await shell.addAll(VELMORA_SW.shell.map((url) => new Request(url, { cache: "no-cache" })));
      const packs = await caches.open(PACKS);
      if (!(await packs.match(VELMORA_SW.core))) {
        const request = new Request(VELMORA_SW.core);
        await keepPack(packs, request, await fetch(request));
      }
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith("velmora-shell-") && name !== SHELL) await caches.delete(name);
      const packs = await caches.open(PACKS);
      const current = new Set(VELMORA_SW.packs.map((url) => new URL(url, self.registration.scope).href));
      for (const request of await packs.keys()) if (!current.has(request.url)) await packs.delete(request);
      await self.clients.claim();
    })(),
  );
});

// Only a pack whose bytes match the hash in its name is kept (a worker has crypto.subtle: it
// runs on secure addresses only).
async function keepPack(packs, request, response) {
  const m = /\.([0-9a-f]{12})\.pack$/.exec(new URL(request.url).pathname);
  if (!response.ok || !m) return;
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
  const hex = Array.from(digest.subarray(0, 6), (b) => b.toString(16).padStart(2, "0")).join("");
  if (hex === m[1]) await packs.put(request, response);
}

async function fromPacks(request) {
  const packs = await caches.open(PACKS);
  // The page asks with cache "reload" when its copy was damaged or missing: the network's then.
  if (request.cache !== "reload") {
    const kept = await packs.match(request);
    if (kept) return kept;
  }
  const response = await fetch(request);
  await keepPack(packs, request, response.clone());
  return response;
}

async function fromShell(request) {
  const shell = await caches.open(SHELL);
  const kept = await shell.match(request, { ignoreSearch: true });
  return kept || fetch(request);
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const path = url.pathname.slice(new URL(self.registration.scope).pathname.length);
  if (path.startsWith("packs/")) event.respondWith(fromPacks(request));
  else if (request.mode === "navigate") event.respondWith(fromShell(new Request("./")));
  else event.respondWith(fromShell(request));
});

// The page names the packs it fetched before this worker looked after it.
self.addEventListener("message", (event) => {
  const urls = event.data && event.data.velmoraKeep;
  if (!Array.isArray(urls)) return;
  event.waitUntil(
    (async () => {
      const packs = await caches.open(PACKS);
      for (const url of urls) {
        if (await packs.match(url)) continue;
        const request = new Request(url);
        try {
          await keepPack(packs, request, await fetch(request));
        } catch (e) {
          // Kept the next time the page fetches it.
        }
      }
    })(),
  );
});
