// Takes over when the SDK has no verified bundle to inline. Nothing vouches for a script on the static
// hosts then, so it runs none: it looks for an API host that answers, and goes on to its hosted page.
(() => {
  "use strict";

  const PROBE_TIMEOUT_MS = 4000;
  const RIGHT_TO_LEFT = /^(ar|fa|he|iw|ur)([-_]|$)/i;
  const ENGLISH = { loading: "Loading\u2026", retry: "Retry", loadFailed: "Verification unavailable" };
  const NOTICE = `
    <p role="status" dir="auto"></p>
    <button class="retry"></button>
    <button class="close" aria-label="Close" lang="en">
      <svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3 3l10 10M13 3L3 13"/></svg>
    </button>`;

  function post(type, data = {}) {
    window.webkit?.messageHandlers?.quorrin?.postMessage(JSON.stringify({ type, data }));
  }

  // A preload uses nothing that it gets. Unlike a fetch from another origin, it tells a page from an error
  // status, which is what a broken host gives, and a proxy that cannot reach one.
  function answers(page) {
    const href = `${page}&probe=${Date.now()}`; // or a retry would get the last failure from the cache
    const link = Object.assign(document.createElement("link"), { rel: "preload", as: "style", href });
    return new Promise((resolve) => {
      link.onload = () => resolve(true);
      link.onerror = () => resolve(false);
      setTimeout(link.onerror, PROBE_TIMEOUT_MS);
      document.head.append(link);
    }).finally(() => link.remove());
  }

  function hostedQuery(config, origin) {
    const items = [
      ["ticket", config.ticket],
      ["app_key", config.appKey],
      ["lang", config.lang],
      ["theme", config.theme],
      ["api_server", origin],
    ];
    if (config.debug) items.push(["debug", "1"]);
    if (config.deviceId) items.push(["device_id", config.deviceId]);
    if (config.fingerprint) items.push(["fp", config.fingerprint]);
    return items.map(([name, value]) => `${name}=${encodeURIComponent(value)}`).join("&");
  }

  async function findHostedPage(config) {
    for (const host of config.apiServers ?? []) {
      const origin = `https://${host}`;
      const page = `${origin}/sdk/native.html?${hostedQuery(config, origin)}`;
      if (await answers(page)) return page;
    }
    return null;
  }

  function showNotice(config) {
    const notice = document.createElement("main");
    notice.className = config.theme === "dark" ? "quorrin-notice dark" : "quorrin-notice";
    notice.lang = config.lang ?? "en";
    notice.dir = RIGHT_TO_LEFT.test(notice.lang) ? "rtl" : "ltr";
    notice.innerHTML = NOTICE;
    document.body.replaceChildren(notice);

    // The notice fits any card. A size of zero says so, where "ready" would tell the app of a captcha.
    post("layout", { w: innerWidth, h: innerHeight });
    post("resize", { width: 0, height: 0 });
    return notice;
  }

  function start(config) {
    const strings = config.strings ?? ENGLISH;
    const notice = showNotice(config);
    const status = notice.querySelector("p");
    const retry = notice.querySelector(".retry");

    async function load() {
      if (notice.classList.contains("busy")) return;
      notice.classList.add("busy");
      status.textContent = strings.loading;

      const page = await findHostedPage(config);
      if (page) return location.replace(page);
      if (config.enableOffline) return post("offline");

      notice.classList.remove("busy");
      status.textContent = strings.loadFailed;
      retry.focus();
    }

    retry.textContent = strings.retry;
    retry.addEventListener("click", load);
    notice.querySelector(".close").addEventListener("click", () => post("close"));
    window.QuorrinNative = { refresh: load };
    load();
  }

  // The configuration comes later in the page than this script.
  document.addEventListener("DOMContentLoaded", () => {
    const config = window.QuorrinInitConfig ?? {};
    if (!config.bundleInline) start(config);
  });
})();
