// What the browser tests share: a loopback web server for a published book's folder, the system's
// Chromium started headless, and the watch for console errors, script errors and failed requests.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.json': 'application/json',
    '.xml': 'text/xml', '.txt': 'text/plain; charset=utf-8', '.jpg': 'image/jpeg', '.png': 'image/png',
    '.gif': 'image/gif', '.swf': 'application/x-shockwave-flash', '.mp3': 'audio/mpeg', '.mp4': 'video/mp4'
};

// Serves root as a plain web server would: files by path, 404 for anything else.
function serve(root) {
    const server = http.createServer((req, res) => {
        const rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
        const file = path.resolve(root, '.' + rel);
        let body = null;
        if (file.startsWith(root + path.sep)) {
            try {
                body = fs.readFileSync(file);
            } catch (e) {
                body = null;
            }
        }
        if (!body) {
            res.writeHead(404);
            res.end();
            return;
        }
        res.writeHead(200, { 'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream' });
        res.end(body);
    });
    return new Promise((resolve, reject) => {
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => resolve(server));
    });
}

// The system's Chromium (or TOVEX_CHROMIUM), headless, with a profile of its own.
function launch(profile, timeout) {
    return chromium.launchPersistentContext(profile, {
        executablePath: process.env.TOVEX_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        timeout,
        viewport: { width: 1280, height: 800 },
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync']
    }).then((context) => {
        context.setDefaultTimeout(timeout);
        return context;
    });
}

// Collects into problems every console error or warning, script error and failed request of page.
function watchProblems(page, problems) {
    page.on('console', (m) => {
        if (m.type() === 'error' || m.type() === 'warning') {
            problems.push(m.type() + ': ' + m.text() + ' (' + (m.location().url || page.url()) + ')');
        }
    });
    page.on('pageerror', (e) => problems.push('script error: ' + e.message));
    page.on('response', (r) => {
        if (r.status() >= 400) {
            problems.push('HTTP ' + r.status() + ': ' + r.url());
        }
    });
}

module.exports = { launch, serve, watchProblems };
