// Checks a pkgdown site served at BASE_URL in headless Chromium, driven
// through the DevTools protocol over a pipe (no packages beyond Node's own):
//
//   CHECK_SITE_PROFILE=<empty dir> node tools/check-site.js BASE_URL SCREENSHOT_DIR
//
// tools/check-site.sh starts the server and calls this. It loads the home
// page, the reference index and every page it lists (the ggplot2 scales'
// page must show its examples' plots), every article the articles index
// lists, and the news, and fails when
//   - a page shows an R error that its code did not ask for with try() or
//     tryCatch(),
//   - an image of the site does not load (naturalWidth 0), or a file of the
//     site that a page asks for is missing,
//   - a link to a page of the site leads nowhere, or to an anchor the page
//     does not have,
//   - a page asks any host but this machine for anything (the site ships its
//     scripts, stylesheets and fonts: tools/build-site.R), or a script on
//     it throws an error,
//   - typing "epi" in the search box does not offer as_epiweek()'s page, or
//     choosing that suggestion does not open it,
//   - the "On this page" column of an article does not list its sections,
//     or clicking one does not scroll the page to it.
// It takes a screenshot of every page into SCREENSHOT_DIR, and of the search
// box's suggestions, the page they lead to, and the article after the click.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const [base, shotDir] = process.argv.slice(2);
const profile = process.env.CHECK_SITE_PROFILE;
if (!base || !shotDir || !profile) {
  console.error('usage: CHECK_SITE_PROFILE=DIR node tools/check-site.js BASE_URL SCREENSHOT_DIR');
  process.exit(2);
}
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const problems = [];
const notes = [];

// Chromium reads protocol messages from fd 3 and writes them to fd 4, each
// ended by a NUL byte. With the pipe closed it shuts down on its own.
const chromium = spawn(chromiumPath, [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--hide-scrollbars', `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
let chromiumLog = '';
chromium.stderr.on('data', (chunk) => { chromiumLog = (chromiumLog + chunk).slice(-4000); });
const stopChromium = () => { if (chromium.exitCode === null) chromium.kill('SIGKILL'); };
process.on('exit', stopChromium);
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(130));

let nextId = 1;
const pending = new Map();
const listeners = new Set();
let incoming = '';
chromium.stdio[4].setEncoding('utf8');
chromium.stdio[4].on('data', (chunk) => {
  incoming += chunk;
  let end;
  while ((end = incoming.indexOf('\0')) >= 0) {
    const message = JSON.parse(incoming.slice(0, end));
    incoming = incoming.slice(end + 1);
    if (message.id && pending.has(message.id)) {
      const { resolve, reject, method } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(`${method}: ${message.error.message}`));
      else resolve(message.result);
    } else {
      for (const listener of listeners) listener(message);
    }
  }
});
chromium.on('exit', (code) => {
  for (const { reject } of pending.values()) {
    reject(new Error(`Chromium exited (${code}):\n${chromiumLog}`));
  }
});

function send(method, params = {}, sessionId = undefined) {
  const id = nextId++;
  const message = { id, method, params };
  if (sessionId) message.sessionId = sessionId;
  chromium.stdio[3].write(JSON.stringify(message) + '\0');
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject, method }));
}

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const sameSite = (url) => url.startsWith(base);

// The site must be whole on its own: a page that asks any host but this
// machine for anything (a CDN's script, a web font, an image) shows readers
// offline, and CI, a broken page. Addresses that stay in the page (data:,
// blob:, about:) ask no one.
function isLocal(url) {
  if (/^(data|blob|about):/.test(url)) return true;
  try {
    const { protocol, hostname } = new URL(url);
    return /^(https?|wss?):$/.test(protocol) &&
           ['127.0.0.1', 'localhost', '[::1]'].includes(hostname);
  } catch (error) {
    return false;
  }
}

// Runs in the page: what it shows and links to.
const inspectPage = `(() => {
  const isOutput = (line) => /^(#>|##)( |$)/.test(line);
  const errors = [];
  for (const block of document.querySelectorAll('pre')) {
    const lines = block.innerText.split('\\n');
    lines.forEach((line, i) => {
      if (!/^(#>|##) (Error|Fehler|Erreur)\\b/.test(line)) return;
      // The code that printed it: the lines before its block of output.
      let j = i - 1;
      while (j >= 0 && isOutput(lines[j])) j--;
      const code = [];
      while (j >= 0 && !isOutput(lines[j])) code.unshift(lines[j--]);
      if (!/\\b(try|tryCatch)\\(/.test(code.join('\\n'))) {
        errors.push(code.join(' ').trim().slice(0, 120) + ' -> ' + line.slice(0, 160));
      }
    });
  }
  // An img with an empty src (pkgdown 2.0's logo slot without a logo)
  // shows nothing and asks for nothing.
  const images = Array.from(document.images).filter((img) => img.getAttribute('src'));
  return {
    title: document.title,
    errors,
    images: images.map((img) => ({ src: img.src, width: img.naturalWidth, alt: img.alt })),
    links: Array.from(document.querySelectorAll('a[href]')).map((a) => a.href),
    height: document.documentElement.scrollHeight,
    // Where the first plot is, for a screenshot of it at full size.
    plotTop: (() => {
      const plot = images.find((img) => img.naturalWidth > 0 && img.closest('main'));
      return plot ? plot.getBoundingClientRect().top + window.scrollY : null;
    })(),
  };
})()`;

async function openPage(url) {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const call = (method, params) => send(method, params, sessionId);
  const requests = new Map();
  const failedFiles = [];
  const foreignRequests = [];
  const scriptErrors = [];
  let loaded;
  const loadEvent = new Promise((resolve) => { loaded = resolve; });
  const listener = (message) => {
    if (message.sessionId !== sessionId) return;
    const { method, params } = message;
    if (method === 'Network.requestWillBeSent') {
      requests.set(params.requestId, params.request.url);
      if (!isLocal(params.request.url)) foreignRequests.push(params.request.url);
    }
    // Chromium asks every site for /favicon.ico on its own; pkgdown sites
    // without a logo have none, and no page links to it.
    if (method === 'Network.responseReceived' && sameSite(params.response.url) &&
        params.response.status >= 400 && !/\/favicon\.ico$/.test(params.response.url)) {
      failedFiles.push(`${params.response.url} (HTTP ${params.response.status})`);
    }
    if (method === 'Network.loadingFailed') {
      const requested = requests.get(params.requestId) || '';
      if (sameSite(requested) && !params.canceled) failedFiles.push(`${requested} (${params.errorText})`);
    }
    // A script that throws stops what comes after it: pkgdown.js sets up
    // the search box and the contents in one function.
    if (method === 'Runtime.exceptionThrown') {
      const { exceptionDetails: e } = params;
      scriptErrors.push(`${(e.exception && e.exception.description || e.text).split('\n')[0]}` +
                        ` (${e.url || 'inline'}:${e.lineNumber + 1})`);
    }
    if (method === 'Page.loadEventFired') loaded();
  };
  listeners.add(listener);
  try {
    await call('Page.enable');
    await call('Network.enable');
    await call('Runtime.enable');
    await call('Emulation.setDeviceMetricsOverride',
      { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
    await call('Page.navigate', { url });
    await withTimeout(loadEvent, 30000, `loading ${url}`);
    // Lazy images load only near the viewport: load them all, then wait for
    // every image to finish, one way or the other.
    await call('Runtime.evaluate', {
      awaitPromise: true,
      expression: `(async () => {
        for (const img of document.images) img.loading = 'eager';
        const start = Date.now();
        while (!Array.from(document.images).every((img) => img.complete) && Date.now() - start < 15000) {
          await new Promise((r) => setTimeout(r, 100));
        }
      })()`,
    });
    const { result } = await call('Runtime.evaluate', { expression: inspectPage, returnByValue: true });
    const page = result.value;
    page.failedFiles = failedFiles;
    page.foreignRequests = foreignRequests;
    page.scriptErrors = scriptErrors;
    page.call = call;
    page.close = async () => {
      listeners.delete(listener);
      await send('Target.closeTarget', { targetId });
    };
    return page;
  } catch (error) {
    listeners.delete(listener);
    throw error;
  }
}

// Three screenshots of a page: its top as a reader first sees it, the
// whole page (at most 8000 pixels of it), and its first plot.
async function screenshot(page, name) {
  const take = async (suffix, y, height) => {
    const { data } = await page.call('Page.captureScreenshot', {
      format: 'png', captureBeyondViewport: true,
      clip: { x: 0, y, width: 1280, height, scale: 1 },
    });
    const file = path.join(shotDir, `${name}${suffix}.png`);
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    return file;
  };
  const file = await take('', 0, 900);
  await take('-full', 0, Math.min(Math.max(page.height, 900), 8000));
  if (page.plotTop !== null) await take('-plot', Math.max(page.plotTop - 200, 0), 900);
  return file;
}

// Links to pages of the site: the page must be there, and so must the
// anchor. Fetched once each.
const fetched = new Map();
async function fetchPage(url) {
  if (!fetched.has(url)) {
    fetched.set(url, fetch(url).then(async (response) => ({
      status: response.status,
      body: response.ok && /html/.test(response.headers.get('content-type') || '') ? await response.text() : '',
    })));
  }
  return fetched.get(url);
}

async function checkLinks(pageUrl, links) {
  for (const link of new Set(links)) {
    if (!sameSite(link)) continue;
    const [address, anchor] = link.split('#');
    const { status, body } = await fetchPage(address);
    if (status >= 400) {
      problems.push(`${pageUrl}: broken link ${link} (HTTP ${status})`);
    } else if (anchor && body) {
      const id = decodeURIComponent(anchor).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      if (!new RegExp(`(id|name)=["']${id}["']`).test(body)) {
        problems.push(`${pageUrl}: link ${link} has no anchor "${anchor}" to go to`);
      }
    }
  }
}

async function checkPage(relative, name, expect = {}) {
  const url = new URL(relative, base).href;
  const page = await openPage(url);
  try {
    const shot = await screenshot(page, name);
    const images = page.images.filter((img) => sameSite(img.src));
    for (const img of page.images) {
      if (img.width === 0 && sameSite(img.src)) problems.push(`${url}: image ${img.src} does not load`);
      if (img.width === 0 && !sameSite(img.src)) notes.push(`${url}: image ${img.src} from elsewhere not loaded`);
    }
    if (!expect.staticErrors) {
      for (const error of page.errors) problems.push(`${url}: an R error is shown: ${error}`);
    }
    for (const file of page.failedFiles) problems.push(`${url}: asks for a missing file ${file}`);
    for (const foreign of new Set(page.foreignRequests)) {
      problems.push(`${url}: asks another host than this machine for ${foreign}`);
    }
    for (const error of new Set(page.scriptErrors)) problems.push(`${url}: a script fails: ${error}`);
    if (expect.images && images.filter((img) => img.width > 0).length < expect.images) {
      problems.push(`${url}: expected at least ${expect.images} plots, found ${images.length}`);
    }
    if (expect.text && !expect.text.test(page.title)) {
      problems.push(`${url}: title "${page.title}" is not ${expect.text}`);
    }
    await checkLinks(url, page.links);
    console.log(`check-site: ${relative}: "${page.title}", ${page.images.length} images, ` +
                `${new Set(page.links).size} links; screenshot ${shot}`);
    return page;
  } finally {
    await page.close();
  }
}

// The search box of pkgdown's Bootstrap 5 sites looks the words up in
// search.json with fuse.js and offers the best 20 sections of pages in a
// list under the box (autocomplete.js); choosing one opens that section.
// For "epi" it must offer a section of as_epiweek()'s reference page.
const offersEpiweek = (entry) => /\/reference\/week-constructors\.html$/.test(entry.path) &&
                                 /as_epiweek/.test(JSON.stringify(entry));

// Evaluates `expression` in the page until it gives a truthy value, or
// `ms` pass; a page that is navigating answers nothing meanwhile.
async function waitFor(page, expression, ms, what) {
  const start = Date.now();
  while (Date.now() - start < ms) {
    try {
      const { result } = await page.call('Runtime.evaluate', { expression, returnByValue: true });
      if (result.value) return result.value;
    } catch (error) {
      // The page's context went away with a navigation; ask the next one.
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out after ${ms} ms: ${what}`);
}

// A real click at the middle of the element `selector` finds (an
// expression giving the element), as a reader's mouse would.
async function click(page, element) {
  const { result } = await page.call('Runtime.evaluate', {
    returnByValue: true,
    expression: `(() => {
      const e = ${element};
      if (!e) return null;
      e.scrollIntoView({ block: 'center' });
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`,
  });
  if (!result.value) return false;
  const { x, y } = result.value;
  for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {
    await page.call('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }
  return true;
}

async function checkSearch() {
  const response = await fetch(new URL('search.json', base));
  if (!response.ok) {
    problems.push(`search.json is missing (HTTP ${response.status})`);
    return;
  }
  const index = await response.json();
  if (!index.some(offersEpiweek)) {
    problems.push('search.json has no section of the reference page of as_epiweek()');
  }

  const page = await openPage(new URL('index.html', base).href);
  try {
    const { result } = await page.call('Runtime.evaluate', {
      returnByValue: true,
      expression: `typeof Fuse !== 'undefined' && !!(window.jQuery && jQuery.fn.autocomplete) &&
                   !!document.querySelector('#search-input')`,
    });
    if (!result.value) {
      problems.push('the search box has no search: fuse.js or autocomplete.js did not load');
      return;
    }
    // Focus loads the index; text typed before it is there finds nothing.
    await click(page, `document.querySelector('#search-input')`);
    await waitFor(page, `!document.querySelector('#search-input').classList.contains('loading')`,
                  10000, 'the search index loading');
    await page.call('Input.insertText', { text: 'epi' });
    let offered;
    try {
      offered = await waitFor(page, `(() => {
        const hit = Array.from(document.querySelectorAll('.aa-suggestion'))
          .find((e) => /as_epiweek|week-constructors/.test(e.innerText));
        return hit ? hit.innerText : '';
      })()`, 10000, 'suggestions for "epi"');
    } catch (error) {
      problems.push('typing "epi" in the search box does not offer as_epiweek()\'s page');
      return;
    }
    console.log(`check-site: the search box offers for "epi": ${offered.replace(/\s+/g, ' ').trim()}`);
    const shot = await screenshot(page, 'search-epi');
    console.log(`check-site: screenshot ${shot}`);
    // Following the suggestion opens the reference page at that section,
    // with "epi" marked in it.
    await click(page, `Array.from(document.querySelectorAll('.aa-suggestion'))
                         .find((e) => /as_epiweek|week-constructors/.test(e.innerText))`);
    let landed;
    try {
      landed = await waitFor(page, `/\\/reference\\/week-constructors\\.html$/.test(location.pathname) &&
        document.readyState === 'complete' && /as_epiweek\\(/.test(document.querySelector('main').innerText) &&
        JSON.stringify({ url: location.href, marked: document.querySelectorAll('main mark').length })`,
        15000, 'the page of as_epiweek() after choosing it');
    } catch (error) {
      problems.push('choosing as_epiweek()\'s suggestion does not open its reference page');
      return;
    }
    const { url } = JSON.parse(landed);
    // The words are marked by a script that runs after the page loads: on
    // a busy machine, some moments later.
    const marked = Number(await waitFor(page, `(() => {
      const n = document.querySelectorAll('main mark').length;
      return n > 0 ? String(n) : '';
    })()`, 10000, 'the words searched for marked').catch(() => '0'));
    if (marked === 0) problems.push(`${url}: the words searched for are not marked on the page`);
    console.log(`check-site: choosing it opens ${url.slice(base.length)}, "epi" marked ${marked} times`);
    await screenshot(page, 'search-followed');
    for (const foreign of new Set(page.foreignRequests)) {
      problems.push(`searching asks another host than this machine for ${foreign}`);
    }
  } finally {
    await page.close();
  }
}

// The "On this page" column of an article: a link to each section, and a
// click on one scrolls the page to that section's heading.
async function checkContents(relative, name) {
  const page = await openPage(new URL(relative, base).href);
  try {
    const { result } = await page.call('Runtime.evaluate', {
      returnByValue: true,
      expression: `(() => {
        const sections = Array.from(document.querySelectorAll('main h2'))
          .filter((h) => !h.hasAttribute('data-toc-skip') && h.id).map((h) => h.id);
        const listed = Array.from(document.querySelectorAll('#toc a.nav-link'))
          .map((a) => decodeURIComponent(a.getAttribute('href') || '').replace(/^#/, ''));
        return { sections, listed };
      })()`,
    });
    const { sections, listed } = result.value;
    const unlisted = sections.filter((id) => !listed.includes(id));
    if (!sections.length) {
      problems.push(`${relative}: the article has no sections to list`);
      return;
    }
    if (unlisted.length) {
      problems.push(`${relative}: "On this page" does not list the sections ${unlisted.join(', ')}` +
                    ` (it lists ${listed.length} links)`);
      return;
    }
    // The last section but one: far enough down that the page must scroll.
    const target = sections[Math.max(sections.length - 2, 0)];
    const before = await waitFor(page, 'String(window.scrollY + 1)', 1000, 'the scroll position');
    await click(page, `document.querySelector('#toc a.nav-link[href="#${target}"]')`);
    let position;
    try {
      position = await waitFor(page, `(() => {
        const top = document.getElementById(${JSON.stringify(target)}).getBoundingClientRect().top;
        return location.hash === '#${target}' && top >= -2 && top < 200 && JSON.stringify({ top, y: window.scrollY });
      })()`, 5000, `scrolling to ${target}`);
    } catch (error) {
      problems.push(`${relative}: clicking "${target}" in "On this page" does not scroll to that section`);
      return;
    }
    const { top, y } = JSON.parse(position);
    if (y <= Number(before) - 1) problems.push(`${relative}: clicking "${target}" did not scroll down`);
    // Scrollspy marks the section in view.
    const active = await waitFor(page, `(() => {
      const a = document.querySelector('#toc a.nav-link.active');
      return a ? a.getAttribute('href') : '';
    })()`, 3000, 'the section in view marked').catch(() => '');
    if (!active) problems.push(`${relative}: "On this page" marks no section as the one in view`);
    console.log(`check-site: ${relative}: "On this page" lists its ${sections.length} sections; ` +
                `clicking "${target}" scrolls it to ${Math.round(top)} px below the top; marked: ${active}`);
    const { data } = await page.call('Page.captureScreenshot', { format: 'png' });
    const file = path.join(shotDir, `${name}-contents.png`);
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    console.log(`check-site: screenshot ${file}`);
  } finally {
    await page.close();
  }
}

// The distinct pages of the site among `links` whose address matches
// `pattern` and not `except`.
function siteLinks(links, pattern, except) {
  return [...new Set(links.map((link) => link.split('#')[0]))]
    .filter((link) => sameSite(link) && pattern.test(link) && !except.test(link));
}

async function main() {
  await send('Target.setDiscoverTargets', { discover: false });
  // The home page is the README, whose output is text that pkgdown does not
  // run: its errors are shown on purpose, and tools/readme.R (run by the
  // test suite) checks that the code prints them.
  await checkPage('index.html', 'home', { text: /kivund/, staticErrors: true });
  const reference = await checkPage('reference/index.html', 'reference-index');
  // Every reference page, with its rendered examples; the ggplot2 scales'
  // examples must show their plots.
  const topics = siteLinks(reference.links, /\/reference\/[^/]+\.html$/, /\/reference\/index\.html$/);
  if (!topics.some((url) => url.endsWith('/reference/week-scales.html'))) {
    problems.push('the reference index does not list week-scales');
  }
  for (const url of topics) {
    const name = path.basename(url, '.html');
    await checkPage(url.slice(base.length), `reference-${name}`,
                    name === 'week-scales' ? { images: 3 } : {});
  }
  const articles = await checkPage('articles/index.html', 'articles-index');
  const articleUrls = siteLinks(articles.links, /\/articles\/.+\.html$/, /\/articles\/index\.html$/);
  if (articleUrls.length < 3) problems.push(`the articles index lists ${articleUrls.length} articles, not 3`);
  for (const url of articleUrls) {
    const name = path.basename(url, '.html');
    await checkPage(url.slice(base.length), `article-${name}`);
  }
  await checkPage('news/index.html', 'news');
  await checkSearch();
  const article = articleUrls.find((url) => /counting-cases-by-week\.html$/.test(url)) || articleUrls[0];
  if (article) await checkContents(article.slice(base.length), `article-${path.basename(article, '.html')}`);
}

// Closes Chromium and waits for it, so that its profile can be removed.
async function finish(status) {
  if (chromium.exitCode === null) {
    const exited = new Promise((resolve) => chromium.once('exit', resolve));
    send('Browser.close').catch(() => {});
    await withTimeout(exited, 10000, 'closing Chromium').catch(stopChromium);
  }
  process.exit(status);
}

withTimeout(main(), 300000, 'checking the site').then(() => {
  for (const note of notes) console.log(`check-site: note: ${note}`);
  if (problems.length) {
    console.log(`check-site: ${problems.length} problems:`);
    for (const problem of problems) console.log(`- ${problem}`);
    return finish(1);
  }
  console.log('check-site: the site is fine');
  return finish(0);
}, (error) => {
  console.error(`check-site: ${error.stack || error}`);
  return finish(1);
});
