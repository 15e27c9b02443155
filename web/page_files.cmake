# SPDX-License-Identifier: MIT
# The files of the browser page, all in one folder: what the web build makes and installs, what
# the vyr-web package carries, and what the page's service worker keeps for use offline (all but
# the worker itself).
set(VYR_WEB_KEPT_FILES index.html help.html manifest.webmanifest icon-192.png icon-512.png icon-maskable-512.png)
set(VYR_WEB_PAGE_FILES ${VYR_WEB_KEPT_FILES} service-worker.js)
