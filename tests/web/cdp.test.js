// The DevTools driver itself, against a real headless Chromium: the message framing on the
// browser's pipes, and what a browser that cannot start is reported as.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');

const { launchChromium } = require('./cdp.js');

const LONG_ENOUGH = { timeout: 60000 }; // a lost message would otherwise wait for ever

test('long replies and bursts of events arrive whole and in order', LONG_ENOUGH, async () => {
  const browser = await launchChromium({ width: 200, height: 200 });
  try {
    const page = browser.page;
    // About 2 MB: one reply over many reads of the pipe. The browser sends non-ASCII text
    // escaped, which the round trip checks too.
    const long = await page.evaluate("'\\u20ac'.repeat(300000) + 'end'");
    assert.equal(long.length, 300003);
    assert.equal(long, `${'\u20ac'.repeat(300000)}end`);

    // Small messages come several to one read.
    const seen = [];
    page.on('Runtime.consoleAPICalled', (event) => seen.push(event.args[0].value));
    await page.evaluate('for (let i = 0; i < 500; ++i) console.log(i)');
    await page.evaluate('new Promise((resolve) => setTimeout(resolve, 200))');
    assert.deepEqual(seen, Array.from({ length: 500 }, (_, i) => i));
  } finally {
    await browser.close();
  }
});

// Waiting out the start-up time would end in a different message.
test('a browser that ends at once is reported with its exit status, not waited for', async () => {
  const chromium = process.env.CHROMIUM;
  process.env.CHROMIUM = '/bin/false';
  try {
    await assert.rejects(launchChromium({ timeoutMs: 20000 }),
                         /^Error: Chromium exited with 1 before it answered/);
  } finally {
    if (chromium === undefined) delete process.env.CHROMIUM;
    else process.env.CHROMIUM = chromium;
  }
});
