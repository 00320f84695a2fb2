// Reads a report the way its user does: headless Chromium, started with its defaults, opens the
// index page from disk; each of its links is clicked, and on each page that follows the first
// reference is clicked too. Driven over the DevTools protocol; prints one line a finding:
//   LINK <n> <text>      the n-th link of the index page was clicked
//   URL <address>        the page that the click led to
//   ITEM <id>            an item row (or profile) of that page
//   HINT <text>          a usage hint shown on that page
//   NOTREADABLE          the page says "Report not readable"
//   BANNER               the page shows the browser's XSLT banner
//   REF <href> <address> <0|1>   a reference clicked, where it led, whether its anchor is there
//   ERROR <text>         the driver could not go on
// Usage: node --experimental-websocket click_through.mjs BROWSER INDEX_URL WORK_FOLDER
import { spawn } from "node:child_process";
import { mkdirSync } from "node:fs";

const [browserPath, indexUrl, work] = process.argv.slice(2);
const kTimeoutMs = 60000;

function say(line) {
  process.stdout.write(line.replace(/[\r\n]+/g, " ") + "\n");
}

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Starts the browser with no flag but those that running it here needs: no sandbox as root,
// and the debugging port with a profile of its own.
function startBrowser() {
  mkdirSync(work + "/profile", { recursive: true });
  const args = ["--remote-debugging-port=0", "--user-data-dir=" + work + "/profile"];
  if (process.getuid && process.getuid() === 0) {
    args.unshift("--no-sandbox");
  }
  args.push("about:blank");
  // A group of its own: Debian's command is a script that starts the browser as its child.
  const child = spawn(browserPath, args, { stdio: ["ignore", "ignore", "pipe"], detached: true });
  const address = new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error("no DevTools address: " + text)), kTimeoutMs);
    child.stderr.on("data", (chunk) => {
      text += chunk.toString();
      const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.on("exit", (code) => reject(new Error("the browser ended (" + code + "): " + text)));
  });
  return { child, address };
}

class DevTools {
  constructor(socket) {
    this.socket = socket;
    this.next = 1;
    this.pending = new Map();
    socket.addEventListener("message", (event) => {
      const message = JSON.parse(event.data);
      const waiting = message.id !== undefined ? this.pending.get(message.id) : undefined;
      if (waiting) {
        this.pending.delete(message.id);
        if (message.error) {
          waiting.reject(new Error(message.error.message));
        } else {
          waiting.resolve(message.result);
        }
      }
    });
  }

  static open(url) {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(url);
      socket.addEventListener("open", () => resolve(new DevTools(socket)));
      socket.addEventListener("error", () => reject(new Error("cannot connect to " + url)));
    });
  }

  send(method, params = {}) {
    const id = this.next++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  // The value of an expression in the page; undefined while the page is being replaced.
  async evaluate(expression) {
    try {
      const result = await this.send("Runtime.evaluate",
                                     { expression, returnByValue: true, awaitPromise: true });
      return result.exceptionDetails ? undefined : result.result.value;
    } catch (e) {
      return undefined;
    }
  }

  // Waits until the expression is true in a page that has loaded whole.
  async until(expression) {
    const end = Date.now() + kTimeoutMs;
    while (Date.now() < end) {
      if ((await this.evaluate("document.readyState === 'complete' && (" + expression + ")")) === true) {
        return true;
      }
      await delay(50);
    }
    return false;
  }

  async navigate(url) {
    await this.send("Page.navigate", { url });
    return this.until("location.href === " + JSON.stringify(url));
  }

  // Clicks the middle of the element that the selector's n-th match is, as a mouse does, once
  // the element stands still under the mouse (styles of a page shown in the index page load
  // after it, and move it).
  async click(selector, n) {
    const end = Date.now() + kTimeoutMs;
    let point;
    while (Date.now() < end) {
      point = await this.evaluate(`new Promise((resolve) => {
        const element = document.querySelectorAll(${JSON.stringify(selector)})[${n}];
        if (!element) {
          resolve(null);
          return;
        }
        element.scrollIntoView({ block: "center" });
        const where = () => {
          const box = element.getBoundingClientRect();
          return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        };
        const first = where();
        requestAnimationFrame(() => requestAnimationFrame(() => {
          const second = where();
          const hit = document.elementFromPoint(second.x, second.y);
          const still = first.x === second.x && first.y === second.y;
          resolve(still && hit !== null && element.contains(hit) ? second : null);
        }));
      })`);
      if (point) {
        break;
      }
      await delay(50);
    }
    if (!point) {
      return false;
    }
    for (const type of ["mouseMoved", "mousePressed", "mouseReleased"]) {
      await this.send("Input.dispatchMouseEvent",
                      { type, x: point.x, y: point.y, button: "left", clickCount: 1 });
    }
    return true;
  }
}

const kFindings = `JSON.stringify({
  url: location.href,
  items: Array.from(document.querySelectorAll("tr[id], div.profile[id]")).map((e) => e.id),
  hints: Array.from(document.querySelectorAll("div.hint")).map((e) => e.textContent.trim()),
  notReadable: document.body.innerText.indexOf("Report not readable") >= 0,
  banner: document.querySelector("xslt-warning-banner") !== null
})`;

async function report(devtools) {
  const findings = JSON.parse((await devtools.evaluate(kFindings)) || "{}");
  say("URL " + findings.url);
  for (const id of findings.items || []) {
    say("ITEM " + id);
  }
  for (const hint of findings.hints || []) {
    say("HINT " + hint);
  }
  if (findings.notReadable) {
    say("NOTREADABLE");
  }
  if (findings.banner) {
    say("BANNER");
  }
}

async function main() {
  const { child, address } = startBrowser();
  try {
    const browserAddress = await address;
    const port = new URL(browserAddress).port;
    const targets = await (await fetch("http://127.0.0.1:" + port + "/json/list")).json();
    const page = targets.find((t) => t.type === "page");
    const devtools = await DevTools.open(page.webSocketDebuggerUrl);
    await devtools.send("Page.enable");
    await devtools.send("Runtime.enable");

    if (!(await devtools.navigate(indexUrl))) {
      say("ERROR the index page did not load");
      return 1;
    }
    await report(devtools);
    const kLinks = "a[href^='JavaScript:Transform']";
    const links = JSON.parse(await devtools.evaluate(
      `JSON.stringify(Array.from(document.querySelectorAll("${kLinks}")).map((a) => a.textContent))`));
    for (let n = 0; n < links.length; ++n) {
      if (!(await devtools.navigate(indexUrl))) {
        say("ERROR the index page did not load again");
        return 1;
      }
      say("LINK " + n + " " + links[n]);
      await devtools.click(kLinks, n);
      // The link opens another page, or shows the report in the index page itself.
      await devtools.until("location.href !== " + JSON.stringify(indexUrl) +
                           " || document.querySelector('.report, .report-message') !== null");
      await report(devtools);
      const ref = await devtools.evaluate(`(() => {
        const a = document.querySelector("a.ref");
        return a ? JSON.stringify({ href: a.getAttribute("href"), url: a.href, text: a.textContent }) : "";
      })()`);
      if (ref) {
        const target = JSON.parse(ref);
        await devtools.click("a.ref", 0);
        await devtools.until("location.href === " + JSON.stringify(target.url));
        const landed = JSON.parse(await devtools.evaluate(`JSON.stringify({
          url: location.href,
          anchor: (() => {
            const e = document.getElementById(decodeURIComponent(location.hash.substring(1)));
            return e !== null && e.id === ${JSON.stringify(target.text)};
          })()
        })`) || "{}");
        say("REF " + target.href + " " + landed.url + " " + (landed.anchor ? 1 : 0));
      }
    }
    return 0;
  } catch (e) {
    say("ERROR " + e.message);
    return 1;
  } finally {
    // The browser this script started, by its process group: asked to end, then made to.
    if (child.exitCode === null && child.signalCode === null) {
      const ended = new Promise((resolve) => child.on("exit", resolve));
      const end = (signal) => {
        try {
          process.kill(-child.pid, signal);
        } catch (e) {
          // already gone
        }
      };
      end("SIGTERM");
      const timer = setTimeout(() => end("SIGKILL"), kTimeoutMs);
      await ended;
      clearTimeout(timer);
    }
  }
}

// The browser's helpers may hold its error pipe open: end here.
process.exit(await main());
