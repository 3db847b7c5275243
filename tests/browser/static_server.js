// A plain web server on loopback for the browser tests: files by path, 404 for anything else.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
    '.xml': 'text/xml', '.txt': 'text/plain; charset=utf-8', '.jpg': 'image/jpeg', '.png': 'image/png',
    '.gif': 'image/gif', '.swf': 'application/x-shockwave-flash', '.mp3': 'audio/mpeg', '.mp4': 'video/mp4'
};

// Serves each folder of mounts under its address prefix ({ '/': root } or { '/res/': a, '/movie/': b }),
// nothing outside them. Resolves to the listening server.
function serve(mounts) {
    const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
    const server = http.createServer((req, res) => {
        const rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
        const prefix = prefixes.find((p) => rel.startsWith(p));
        let body = null;
        let file = '';
        if (prefix !== undefined) {
            const root = path.resolve(mounts[prefix]);
            file = path.resolve(root, '.' + path.sep + rel.slice(prefix.length));
            if (file.startsWith(root + path.sep)) {
                try {
                    body = fs.readFileSync(file);
                } catch (e) {
                    body = null;
                }
            }
        }
        if (!body) {
            res.writeHead(404);
            res.end();
            return;
        }
        res.writeHead(200, { 'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream', 'Content-Length': body.length });
        res.end(body);
    });
    return new Promise((resolve, reject) => {
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => resolve(server));
    });
}

module.exports = { serve };
