// A headless Chromium driven through the DevTools protocol over a pair of pipes (the browser
// reads messages from its fd 3 and writes to its fd 4, each JSON text ending in a NUL byte), so
// any node from 18 on will do, with no npm package and no port. WebGL 2 renders in software
// (SwiftShader), so no GPU and no display are needed.
//
//   const { launchChromium } = require('./cdp.js');
//   const browser = await launchChromium({ width: 800, height: 800 });
//   const page = browser.page;
//   page.on('Runtime.consoleAPICalled', (event) => ...);
//   await page.navigate('http://127.0.0.1:8000/');
//   const png = await page.screenshot();       // a Buffer
//   await browser.close();                      // ends the browser's process group
//
// The browser is the CHROMIUM setting when set, else chromium on PATH, else Debian's binary.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH
    }
  }
  if (fs.existsSync('/usr/lib/chromium/chromium')) return '/usr/lib/chromium/chromium';
  throw new Error('No Chromium found: install chromium or set CHROMIUM to its path');
}

function chromiumArguments(userDataDir) {
  const args = [
    '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${userDataDir}`,
    // WebGL 2 in software; the plain SwiftShader GL gives a white page
    '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist', '--hide-scrollbars',
    // no traffic beyond the page under test (a closed network refuses it, noisily)
    '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-quic', '--disable-extensions', '--mute-audio',
    // frames keep coming while the page is not focused or visible
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  // Chromium refuses to start as root with its sandbox; a user keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

// The last part of a stream's output, for the message when the browser fails; the stream is
// read to its end so that the browser never blocks on a full pipe.
function keepTail(stream, limit = 8192) {
  const tail = { text: '' };
  stream.on('data', (chunk) => {
    tail.text = (tail.text + chunk).slice(-limit);
  });
  return tail;
}

// One DevTools connection over the browser's pipes; sessions address one page each.
class Connection {
  constructor(toBrowser, fromBrowser) {
    this.toBrowser = toBrowser;
    this.fromBrowser = fromBrowser;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    this.closedReason = null;
    this.partial = [];
    fromBrowser.on('data', (chunk) => this.receive(chunk));
    // A browser that has gone shows as a closed or broken pipe; the calls waiting fail then.
    fromBrowser.on('close', () => this.fail('the browser closed its DevTools pipe'));
    fromBrowser.on('error', (error) => this.fail(`reading from the browser: ${error.message}`));
    toBrowser.on('error', (error) => this.fail(`writing to the browser: ${error.message}`));
  }

  // Messages end in a NUL byte and may arrive split across reads or several in one read.
  receive(chunk) {
    let start = 0;
    for (let end = chunk.indexOf(0); end !== -1; end = chunk.indexOf(0, start)) {
      this.partial.push(chunk.subarray(start, end));
      const text = Buffer.concat(this.partial).toString('utf8');
      this.partial = [];
      start = end + 1;
      this.dispatch(JSON.parse(text));
    }
    if (start < chunk.length) this.partial.push(chunk.subarray(start));
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  fail(reason) {
    if (this.closedReason) return;
    this.closedReason = reason;
    for (const call of this.pending.values()) call.reject(new Error(`${call.method}: ${reason}`));
    this.pending.clear();
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closedReason) return Promise.reject(new Error(`${method}: ${this.closedReason}`));
    const id = this.nextId++;
    const reply = new Promise((resolve, reject) => this.pending.set(id, { method, resolve, reject }));
    this.toBrowser.write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
    return reply;
  }

  close() {
    this.fail('the connection was closed');
    this.toBrowser.destroy();
    this.fromBrowser.destroy();
  }
}

// Rejects when the promise has not settled within the time, saying what was awaited.
function within(promise, timeoutMs, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} within ${timeoutMs} ms`)), timeoutMs);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

class Page {
  constructor(connection, sessionId) {
    this.connection = connection;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.connection.send(method, params, this.sessionId);
  }

  // Calls listener(params) for each event of that name from this page; returns the remover.
  on(method, listener) {
    const filter = (message) => {
      if (message.sessionId === this.sessionId && message.method === method) listener(message.params);
    };
    this.connection.listeners.add(filter);
    return () => this.connection.listeners.delete(filter);
  }

  // The first event of that name whose params satisfy the predicate, within the time.
  waitFor(method, predicate = () => true, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        remove();
        reject(new Error(`no ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      const remove = this.on(method, (params) => {
        if (!predicate(params)) return;
        clearTimeout(timer);
        remove();
        resolve(params);
      });
    });
  }

  async navigate(url) {
    const loaded = this.waitFor('Page.loadEventFired');
    const result = await this.send('Page.navigate', { url });
    if (result.errorText) throw new Error(`navigation to ${url} failed: ${result.errorText}`);
    await loaded;
  }

  // The value of a JavaScript expression in the page (awaited when it is a promise).
  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate',
                                   { expression, returnByValue: true, awaitPromise: true });
    if (result.exceptionDetails) throw new Error(`${expression}: ${result.exceptionDetails.text}`);
    return result.result.value;
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // A key press and release, as the browser's keyboard gives them. key: 'Escape', ' ', 'd' ...
  async pressKey(key, code, keyCode) {
    const event = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event,
                                                text: key.length === 1 ? key : undefined });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
  }

  // Gives the file input matched by `selector` these files, as a visitor's choice would.
  async setFileInputFiles(selector, files) {
    const { root } = await this.send('DOM.getDocument', {});
    const { nodeId } = await this.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    if (!nodeId) throw new Error(`no element matches ${selector}`);
    await this.send('DOM.setFileInputFiles', { nodeId, files });
  }

  // A drag with one button ('left' or 'right') from (x, y) by (dx, dy) in CSS pixels, in steps.
  async drag(button, x, y, dx, dy, steps = 10) {
    const buttons = button === 'left' ? 1 : 2;
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await this.send('Input.dispatchMouseEvent',
                    { type: 'mousePressed', x, y, button, buttons, clickCount: 1 });
    for (let i = 1; i <= steps; ++i) {
      await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', button, buttons,
                                                    x: x + (dx * i) / steps,
                                                    y: y + (dy * i) / steps });
    }
    await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: x + dx, y: y + dy,
                                                  button, buttons: 0, clickCount: 1 });
  }
}

// Why the browser did not answer: its exit status when it has ended (a broken pipe says less).
async function startFailure(error, exited) {
  const status = await within(exited, 1000, 'no exit').catch(() => undefined);
  return status === undefined ? error.message : `Chromium exited with ${status} before it answered`;
}

// Starts a browser with one page of the given viewport (CSS pixels and device pixel ratio).
// Page, Runtime and Log events are on.
async function launchChromium({ width = 800, height = 800, deviceScaleFactor = 1,
                                timeoutMs = 30000 } = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'cubesphere-chromium-'));
  // Its own process group, so that its helper processes end with it.
  const child = spawn(findChromium(), [...chromiumArguments(userDataDir), 'about:blank'],
                      { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
  const stderr = keepTail(child.stderr);
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve(code ?? signal));
  });
  const signalGroup = (signal) => {
    try {
      process.kill(-child.pid, signal);
    } catch {
      // the group has gone already
    }
  };
  const close = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      signalGroup('SIGTERM');
      const killer = setTimeout(() => signalGroup('SIGKILL'), 5000);
      await exited;
      clearTimeout(killer);
    }
    signalGroup('SIGKILL'); // helpers that outlived the browser
    // They may still be writing for a moment.
    fs.rmSync(userDataDir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };
  const connection = new Connection(child.stdio[3], child.stdio[4]);
  try {
    // The first reply comes once the browser is up; a browser that cannot start closes its pipe.
    const { targetId } = await within(
      connection.send('Target.createTarget', { url: 'about:blank' }), timeoutMs,
      'Chromium did not start').catch(async (error) => {
      const output = stderr.text ? `:\n${stderr.text}` : ' (and wrote nothing)';
      throw new Error(`${await startFailure(error, exited)}${output}`);
    });
    const { sessionId } = await connection.send('Target.attachToTarget',
                                                { targetId, flatten: true });
    const page = new Page(connection, sessionId);
    await Promise.all([page.send('Page.enable'), page.send('Runtime.enable'),
                       page.send('Log.enable')]);
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width, height, deviceScaleFactor, mobile: false });
    return { page, pid: child.pid, close: async () => { connection.close(); await close(); } };
  } catch (error) {
    connection.close();
    await close();
    throw error;
  }
}

module.exports = { launchChromium, findChromium };
