// SPDX-License-Identifier: MIT
// The page's service worker, registered only in a secure context (HTTPS, or localhost): it
// keeps the page's files, so that the page opens and runs with the network gone, and lets a
// new version in at the first visit after it is published.
//
// Network first: every visit asks the server for each file and shows what it answers, so a
// published version is what the next visit gets; the copy kept is shown only when the server
// cannot be reached, answers with an error, or keeps the page waiting. The kept copy is always
// one whole version, the one this worker was made with (make_worker.mjs puts the files' names
// and a hash of their bytes in), since it is filled only when the worker is installed. A new
// version of any file makes a new worker, which the browser finds at the next visit: it keeps
// the new files under a cache of its own, takes over at once, and removes the earlier caches.
"use strict";

const kVersion = "/*@VERSION@*/";
const kFiles = /*@FILES@*/[];
// Per folder, so that two copies of the page on one server keep their files apart.
const kPrefix = "vyr-web " + self.registration.scope + " ";
const kCache = kPrefix + kVersion;
// A school's network that is down may leave a connection hanging rather than refusing it: the
// kept copy is shown after this long, as a learner would not wait longer for the page.
const kPatienceMs = 5000;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Past the browser's HTTP cache, so that the files kept are the version now published.
    await cache.addAll(kFiles.map((name) => new Request(new URL(name, self.registration.scope), { cache: "reload" })));
    // Each file stands alone (the page holds its interpreter), so an open page loses nothing
    // when the new worker takes over at once.
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The name of the kept file a request is for ("./" is the page), or null for anything else,
// which the worker leaves to the browser.
function keptName(url) {
  const scope = self.registration.scope;
  if (!url.startsWith(scope)) return null;
  const rest = url.slice(scope.length).replace(/[?#][\s\S]*$/, "");
  const name = rest === "" ? "index.html" : rest;
  return kFiles.includes(name) ? name : null;
}

async function fromServerOrKept(request, name) {
  const cache = await caches.open(kCache);
  const kept = await cache.match(new URL(name, self.registration.scope).href);
  if (!kept) return fetch(request);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(kept), kPatienceMs);
    fetch(request).then(
      (response) => resolve(response.ok ? response : kept),
      () => resolve(kept)).finally(() => clearTimeout(timer));
  });
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const name = keptName(request.url);
  if (name) event.respondWith(fromServerOrKept(request, name));
});
