// SPDX-License-Identifier: MIT
// リンクをコピー: a link to this page that holds the listing in its fragment, as the bytes
// 名前を付け保存 writes (code page 932, CR LF), raw deflate by the browser's own
// CompressionStream, in base64url; and its QR code for a projector. A link is opened
// through the open command's own reading of the bytes, so that every second code comes back
// with its mark.
const kLinkKey = "listing=";
// The compressed listing a link may hold. Larger, a link is too long for a chat to carry
// whole, and a fragment beyond it is refused unread.
const kLinkCapacity = 64 * 1024;
// A listing's text has at most as many characters as its bytes and at least half as many, so
// no listing the list can hold takes more bytes than this: inflating stops there, whatever the
// fragment claims.
const kLinkInflatedCapacity = 2 * kListCapacity;
const kCodeCapacity = 2900;
const shareDialog = $("ShareDialog");
const shareLink = $("shareLink");
const shareCode = $("shareCode");

function base64UrlOf(bytes) {
  if (typeof bytes.toBase64 === "function") return bytes.toBase64({ alphabet: "base64url", omitPadding: true });
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}
// The bytes of a base64url text, or null when it is not one.
function bytesOfBase64Url(text) {
  if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 4 === 1) return null;
  try {
    const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/") + "==".slice(0, (4 - (text.length % 4)) % 4));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  } catch (e) {
    return null;
  }
}

async function deflated(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}
// The inflated bytes, or null past the limit. The compressed bytes go in a kilobyte at a
// time and the output is read as it comes, so that a small fragment of a huge output costs
// no more than the limit before it is given up.
async function inflatedWithin(bytes, limit) {
  let at = 0;
  const source = new ReadableStream({
    pull(controller) {
      if (at >= bytes.length) {
        controller.close();
        return;
      }
      controller.enqueue(bytes.slice(at, at + 1024));
      at += 1024;
    },
  }, { highWaterMark: 0 });
  const reader = source.pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const parts = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    parts.push(value);
  }
  const out = new Uint8Array(total);
  let to = 0;
  for (const part of parts) {
    out.set(part, to);
    to += part.length;
  }
  return out;
}

const addressWithoutFragment = () => location.href.replace(/#.*$/, "");

// The link of the listing, or null when its compressed bytes are more than a link may hold.
async function linkOfListing() {
  const packed = await deflated(cp932Of(toListing(memo.value)));
  if (packed.length > kLinkCapacity) return null;
  return addressWithoutFragment() + "#" + kLinkKey + base64UrlOf(packed);
}

// The QR code drawn with whole device pixels a module and its quiet zone of four modules, as
// large as the window leaves room for.
function drawCode(code) {
  const modules = code.size + 8;
  const ratio = window.devicePixelRatio || 1;
  const room = Math.max(160, Math.min(window.innerWidth - 96, window.innerHeight - 260));
  const scale = Math.max(1, Math.floor((room * ratio) / modules));
  shareCode.width = shareCode.height = modules * scale;
  shareCode.style.width = shareCode.style.height = `${(modules * scale) / ratio}px`;
  const drawing = shareCode.getContext("2d");
  drawing.fillStyle = "#fff";
  drawing.fillRect(0, 0, shareCode.width, shareCode.height);
  drawing.fillStyle = "#000";
  for (let y = 0; y < code.size; ++y) {
    for (let x = 0; x < code.size; ++x) {
      if (code.dark[y * code.size + x]) drawing.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale);
    }
  }
}
let shownCode = null;

async function share() {
  const link = await linkOfListing();
  const status = $("shareStatus");
  $("shareNote").textContent = "";
  $("shareCodeNote").textContent = "";
  shownCode = null;
  shareCode.hidden = true;
  if (link === null) {
    shareLink.value = "";
    shareLink.hidden = true;
    status.textContent = "プログラムが大きすぎてリンクにできません。「名前を付け保存」でファイルにして渡してください。";
  } else {
    shareLink.hidden = false;
    shareLink.value = link;
    status.textContent = "リンクを選んであります。コピー（Ctrl+C、⌘+C）して貼り付けてください。";
    if (location.protocol === "file:") {
      $("shareNote").textContent = "このページはファイルから開いているので、このリンクは、同じ場所にこのページのファイルがあるコンピューターでだけ開けます。";
    }
    const bytes = encoder.encode(link);
    shownCode = bytes.length <= kCodeCapacity ? qrCodeOf(bytes) : null;
    if (shownCode) {
      shareCode.hidden = false;
      drawCode(shownCode);
    } else {
      $("shareCodeNote").textContent = `プログラムが長すぎるので、QRコードにできません（QRコードにできるのは ${kCodeCapacity} バイトまでのリンクです。このリンクは ${bytes.length} バイトです）。`;
    }
  }
  if (!shareDialog.open) shareDialog.showModal();
  if (link === null) return;
  shareLink.focus();
  shareLink.select();
  // The clipboard is offered only to a secure page (HTTPS, localhost, and in some engines
  // file://); elsewhere, or when the engine refuses, the selected link is there to copy.
  if (window.isSecureContext && navigator.clipboard && typeof navigator.clipboard.writeText === "function") {
    navigator.clipboard.writeText(link).then(() => {
      if (shareLink.value === link) status.textContent = "リンクをコピーしました。";
    }, () => {});
  }
}

// A link's fragment: its listing replaces this tab's as one edit, so that undo gives back the
// tab's earlier listing. The listing kept for new tabs stays until the next edit, so that a
// link opened in passing does not take the place of a learner's own work there.
function refuseLink(message) {
  $("notice").textContent = message;
  document.body.dataset.link = "refused";
}
async function openLinkOf(fragment) {
  const refuse = refuseLink;
  const text = fragment.slice(kLinkKey.length);
  if (text.length > Math.ceil((kLinkCapacity * 4) / 3)) return refuse("このリンクは大きすぎるので開けません（プログラムは圧縮して 64 KB までです）。");
  const packed = bytesOfBase64Url(text);
  if (packed === null) return refuse("このリンクのプログラムは読めません。リンクが途中で切れていないか確かめてください。");
  if (packed.length > kLinkCapacity) return refuse("このリンクは大きすぎるので開けません（プログラムは圧縮して 64 KB までです）。");
  let bytes;
  try {
    bytes = await inflatedWithin(packed, kLinkInflatedCapacity);
  } catch (e) {
    return refuse("このリンクのプログラムは読めません。リンクが途中で切れていないか確かめてください。");
  }
  const listing = bytes === null ? null : fromListing(withBytes(bytes, (at, n) => (vyr._vyr_open(at, n), slot(0))));
  if (listing === null || listing.length > kListCapacity) return refuse("このリンクのプログラムは大きすぎてリストに入りません。");
  unmark();
  keptListing = listing;
  store("vyr.listing", listing, sessionStorage);
  setListing(listing);
  memo.setSelectionRange(0, 0);
  memo.scrollTop = 0;
  numberLines();
  showLineNumber();
  $("notice").textContent = "リンクのプログラムを開きました。元に戻す（Ctrl+Z、⌘+Z）と前のリストに戻ります。";
  // A reload then keeps the learner's edits instead of opening the link again.
  try {
    history.replaceState(history.state, "", addressWithoutFragment());
  } catch (e) {
    // An engine that refuses leaves the fragment; the tab's listing is kept all the same.
  }
  document.body.dataset.link = "opened";
}
function openLinkInAddress() {
  let fragment = location.hash.slice(1);
  try {
    fragment = decodeURIComponent(fragment);
  } catch (e) {
    // Left as it is, it is no base64url and is refused as such.
  }
  if (!fragment.startsWith(kLinkKey)) return;
  openLinkOf(fragment).catch(() => refuseLink("このリンクのプログラムは開けません。"));
}

$("Share1").addEventListener("click", () => {
  share().catch((e) => failure("リンクを作れません: " + e));
});
$("shareClose").addEventListener("click", () => shareDialog.close());
window.addEventListener("resize", () => {
  if (shareDialog.open && shownCode) drawCode(shownCode);
});
// A link pasted into the address bar of a tab that shows the page already changes only the
// fragment.
window.addEventListener("hashchange", () => openLinkInAddress());
openLinkInAddress();
