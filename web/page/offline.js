// SPDX-License-Identifier: MIT
  // Installable, and kept for use offline, only where the browser allows a service worker:
  // in a secure context (HTTPS, or localhost) over http(s). Over plain HTTP and from file://
  // nothing is added, so that the page asks for nothing it would not be given. It waits for
  // the page's load, so that the first visit starts as fast as without it.
  if (window.isSecureContext && /^https?:$/.test(location.protocol) && "serviceWorker" in navigator) {
    const manifest = document.createElement("link");
    manifest.rel = "manifest";
    manifest.href = "manifest.webmanifest";
    // Safari takes a home screen's icon from this link rather than from the manifest.
    const touchIcon = document.createElement("link");
    touchIcon.rel = "apple-touch-icon";
    touchIcon.href = "icon-192.png";
    document.head.append(manifest, touchIcon);
    // A browser that keeps nothing (a private window, storage refused) still has the page online.
    const keep = () => navigator.serviceWorker.register("service-worker.js").catch(() => {});
    if (document.readyState === "complete") keep();
    else window.addEventListener("load", keep, { once: true });
  }
