// The slider, both as the script of the signed bundle and as that of the hosted page.
(() => {
  "use strict";

  const KEY_STEP = 10;
  const SIGNATURE_WAIT_MS = 5000;
  const STATUS = {
    idle: "You can also use the arrow keys and Enter.",
    dragging: "Let go inside the ring.",
    checking: "Checking\u2026",
    missed: "That did not work. Please try again.",
    passed: "Verified",
  };
  const CARD = `
    <h1>Confirm you are human</h1>
    <p class="hint" id="slider-hint">Drag the handle into the ring.</p>
    <div class="track"></div>
    <div class="trail"></div>
    <div class="ring"></div>
    <div class="handle" role="slider" tabindex="0" aria-labelledby="slider-hint" aria-valuemin="0">
      <svg viewBox="0 0 18 18"><path d="M3 9h12M10 4l5 5-5 5"/></svg>
    </div>
    <p class="status" role="status"></p>
    <button class="close" aria-label="Close"><svg viewBox="0 0 18 18"><path d="M4 4l10 10M14 4L4 14"/></svg></button>`;

  function configFromQuery() {
    const query = new URLSearchParams(location.search);
    // The hosted page is not told whether the device can sign; one that cannot answers null.
    return { ticket: query.get("ticket"), theme: query.get("theme"), apiServers: [location.host], deviceSign: true };
  }

  const config = window.QuorrinInitConfig ?? configFromQuery();

  function post(type, data = {}, id = undefined) {
    window.webkit?.messageHandlers?.quorrin?.postMessage(JSON.stringify({ type, id, data }));
  }

  let signatureRequests = 0;

  function deviceSignature() {
    if (!config.deviceSign) return null;
    return new Promise((resolve) => {
      const id = `slider-${++signatureRequests}`;
      window.__quorrinDeviceSignResult = (answered, signature) => answered === id && resolve(signature);
      setTimeout(() => resolve(null), SIGNATURE_WAIT_MS);
      post("device_sign", { context: config.ticket }, id);
    });
  }

  async function askService(distance) {
    // Sent as plain text, which needs no preflight across origins.
    const body = JSON.stringify({ ticket: config.ticket, distance, ...(await deviceSignature()) });
    for (const host of config.apiServers) {
      try {
        return await (await fetch(`https://${host}/v1/challenge/slider`, { method: "POST", body })).json();
      } catch {
        continue;
      }
    }
    return { error: "network_error", msg: "Network unavailable" };
  }

  function start() {
    const card = document.createElement("main");
    card.className = config.theme === "dark" ? "slider-card dark" : "slider-card";
    card.lang = "en";
    card.innerHTML = CARD;
    document.body.replaceChildren(card);

    const part = (name) => card.querySelector(`.${name}`);
    const length = (name) => parseInt(getComputedStyle(card).getPropertyValue(`--${name}`), 10);
    const handle = part("handle");
    const travel = length("card-width") - 2 * length("handle-x");
    const isIn = (...states) => states.includes(card.dataset.state);
    let distance = 0;
    let grabbedAt = 0;

    function show(state, position = distance) {
      distance = Math.round(Math.min(Math.max(position, 0), travel));
      card.dataset.state = state;
      card.style.setProperty("--distance", `${distance}px`);
      handle.setAttribute("aria-valuenow", distance);
      part("status").textContent = STATUS[state];
    }

    async function submit() {
      if (distance === 0) return show("idle");
      show("checking");
      const { code, data, error, msg } = await askService(distance);
      if (code === 0) {
        show("passed");
        post("success", { token: data.token, challengeId: data.challenge_id, ttl: data.ttl });
      } else {
        show("missed", 0);
        post("error", { code: error, message: msg, canRetry: error === "slider_fail" || error === "network_error" });
      }
    }

    function onUser(target, type, states, act) {
      target.addEventListener(type, (event) => event.isTrusted && isIn(...states) && act(event));
    }

    onUser(handle, "pointerdown", ["idle", "missed"], (event) => {
      grabbedAt = event.clientX - distance;
      show("dragging");
    });
    onUser(window, "pointermove", ["dragging"], (event) => show("dragging", event.clientX - grabbedAt));
    onUser(window, "pointercancel", ["dragging"], () => show("idle", 0));
    onUser(window, "pointerup", ["dragging"], (event) => {
      show("dragging", event.clientX - grabbedAt);
      submit();
    });
    onUser(window, "keydown", ["idle", "missed"], (event) => {
      if (event.key === "ArrowRight") show("idle", distance + KEY_STEP);
      if (event.key === "ArrowLeft") show("idle", distance - KEY_STEP);
      if (event.key === "Enter" && event.target !== part("close")) submit();
    });
    part("close").addEventListener("click", () => post("close"));

    window.QuorrinInstance = {
      close: () => card.remove(),
      refresh: () => isIn("checking", "passed") || show("idle", 0),
    };

    handle.setAttribute("aria-valuemax", travel);
    show("idle");
    post("layout", { w: length("card-width"), h: length("card-height") });
    post("ready");
  }

  document.addEventListener("DOMContentLoaded", start);
})();
