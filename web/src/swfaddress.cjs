/*
 * Tovex book viewer, data half: the book's data and the pure logic behind the viewer.
 *
 * Reads what the publishing writes under files/ (the style archive with mag.xml,
 * toolbardata.xml, toc.xml, search.txt, words.json, the mobile properties.json), finds the picture
 * inside a page movie, lays out spreads, maps keys and keeps the page address in the URL.
 * No DOM here: the same code runs in the browser (as window.TovexBook) and under Node
 * for the tests. The file keeps the name under which the publishing copies the page's
 * scripts; the page half (swfobject.js) is the viewer on the page.
 * Source text is 7-bit ASCII on purpose: the publishing reads the scripts' neighbour
 * index.html in the system code page, and we keep every shipped text safe the same way.
 */
(function (root, factory) {
    'use strict';
    const api = factory();
    if (typeof module === 'object' && module.exports) {
        module.exports = api;
    } else {
        root.TovexBook = api;
    }
}(typeof self !== 'undefined' ? self : this, function () {
    'use strict';

    // ------------------------------------------------------------------ text

    // Decodes bytes as UTF-8 and falls back to Windows-1252 for files written in a
    // Western system code page (search.txt, older XML files).
    function decodeText(bytes) {
        const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
        let start = 0;
        if (u8.length >= 3 && u8[0] === 0xEF && u8[1] === 0xBB && u8[2] === 0xBF) {
            start = 3;
        }
        const body = u8.subarray(start);
        try {
            return new TextDecoder('utf-8', { fatal: true }).decode(body);
        } catch (e) {
            return new TextDecoder('windows-1252').decode(body);
        }
    }

    // ------------------------------------------------------------------ XML

    const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

    function decodeEntities(text) {
        if (text.indexOf('&') < 0) {
            return text;
        }
        return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);/g, function (all, name) {
            if (name[0] === '#') {
                const code = name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
                return code > 0 && code <= 0x10FFFF ? String.fromCodePoint(code) : all;
            }
            return Object.prototype.hasOwnProperty.call(ENTITIES, name) ? ENTITIES[name] : all;
        });
    }

    class XmlError extends Error {}

    // A small XML reader: elements, attributes, text, CDATA; declarations, comments and
    // the document type are passed over. Gives { name, attrs, children, text } nodes.
    // The browser's DOMParser would do, but one reader for browser and tests keeps the
    // results identical everywhere.
    function parseXml(source) {
        const text = typeof source === 'string' ? source.replace(/^\uFEFF/, '') : decodeText(source);
        let pos = 0;
        const rootHolder = { name: '#document', attrs: {}, children: [], text: '' };
        const stack = [rootHolder];
        const nameRe = /[A-Za-z_:][-A-Za-z0-9_:.]*/y;
        const attrRe = /\s*([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*("([^"]*)"|'([^']*)')/y;

        function fail(what) {
            throw new XmlError('Malformed XML at character ' + pos + ': ' + what);
        }
        function skipTo(marker) {
            const end = text.indexOf(marker, pos);
            if (end < 0) {
                fail('unterminated ' + marker);
            }
            pos = end + marker.length;
        }
        while (pos < text.length) {
            const lt = text.indexOf('<', pos);
            const top = stack[stack.length - 1];
            if (lt !== pos) {
                const chunk = text.slice(pos, lt < 0 ? text.length : lt);
                if (stack.length > 1) {
                    top.text += decodeEntities(chunk);
                } else if (chunk.trim()) {
                    fail('text outside the root element');
                }
                if (lt < 0) {
                    break;
                }
                pos = lt;
            }
            if (text.startsWith('<!--', pos)) {
                skipTo('-->');
            } else if (text.startsWith('<![CDATA[', pos)) {
                const end = text.indexOf(']]>', pos);
                if (end < 0) {
                    fail('unterminated CDATA');
                }
                top.text += text.slice(pos + 9, end);
                pos = end + 3;
            } else if (text.startsWith('<?', pos)) {
                skipTo('?>');
            } else if (text.startsWith('<!', pos)) {
                skipTo('>');
            } else if (text.startsWith('</', pos)) {
                pos += 2;
                nameRe.lastIndex = pos;
                const m = nameRe.exec(text);
                if (!m || stack.length < 2 || m[0] !== top.name) {
                    fail('unexpected closing tag');
                }
                pos = nameRe.lastIndex;
                skipTo('>');
                stack.pop();
            } else {
                pos += 1;
                nameRe.lastIndex = pos;
                const m = nameRe.exec(text);
                if (!m) {
                    fail('bad element name');
                }
                pos = nameRe.lastIndex;
                const node = { name: m[0], attrs: {}, children: [], text: '' };
                for (;;) {
                    attrRe.lastIndex = pos;
                    const a = attrRe.exec(text);
                    if (!a) {
                        break;
                    }
                    node.attrs[a[1]] = decodeEntities(a[3] !== undefined ? a[3] : a[4]);
                    pos = attrRe.lastIndex;
                }
                while (pos < text.length && /\s/.test(text[pos])) {
                    pos++;
                }
                if (stack.length === 1 && rootHolder.children.length) {
                    fail('a second root element');
                }
                top.children.push(node);
                if (text.startsWith('/>', pos)) {
                    pos += 2;
                } else if (text[pos] === '>') {
                    pos += 1;
                    stack.push(node);
                } else {
                    fail('bad attribute');
                }
            }
        }
        if (stack.length !== 1) {
            fail('unclosed element ' + stack[stack.length - 1].name);
        }
        if (!rootHolder.children.length) {
            fail('no root element');
        }
        return rootHolder.children[0];
    }

    function child(node, name) {
        return node ? node.children.find(function (c) { return c.name === name; }) || null : null;
    }

    // ------------------------------------------------------------------ values

    function toBool(value, fallback) {
        if (value === undefined || value === null || value === '') {
            return fallback;
        }
        return String(value).trim().toLowerCase() === 'true';
    }

    function toNum(value, fallback) {
        if (value === undefined || value === null || String(value).trim() === '') {
            return fallback;
        }
        const n = Number(String(value).trim());
        return Number.isFinite(n) ? n : fallback;
    }

    // Colours are stored as decimal 0xRRGGBB (some with an alpha byte on top, 0xAARRGGBB).
    function cssColor(value, fallback) {
        const n = toNum(value, NaN);
        if (!Number.isFinite(n)) {
            return fallback;
        }
        const v = Math.floor(n);
        const hasAlpha = v > 0xFFFFFF;
        const rgb = '#' + ((v >>> 0) & 0xFFFFFF).toString(16).padStart(6, '0');
        if (!hasAlpha) {
            return rgb;
        }
        const alpha = Math.floor(v / 0x1000000) & 0xFF;
        return alpha === 0xFF ? rgb : 'rgba(' + [(v >> 16) & 255, (v >> 8) & 255, v & 255].join(',') + ',' + (alpha / 255).toFixed(3) + ')';
    }

    // ------------------------------------------------------------------ ZIP (style archive)

    let crcTable = null;
    function crc32(bytes) {
        if (!crcTable) {
            crcTable = new Uint32Array(256);
            for (let n = 0; n < 256; n++) {
                let c = n;
                for (let k = 0; k < 8; k++) {
                    c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
                }
                crcTable[n] = c >>> 0;
            }
        }
        let crc = 0xFFFFFFFF;
        for (let i = 0; i < bytes.length; i++) {
            crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
        }
        return (crc ^ 0xFFFFFFFF) >>> 0;
    }

    class ZipError extends Error {}

    // Lists the entries of a ZIP archive from its central directory. Each entry gives
    // its name, method, sizes, CRC and the offset of its data, all checked against the
    // archive's length so that a damaged archive fails here with a clear message.
    function readZipDirectory(buffer) {
        const u8 = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
        const dv = new DataView(u8.buffer, u8.byteOffset, u8.byteLength);
        let eocd = -1;
        for (let i = u8.length - 22; i >= Math.max(0, u8.length - 22 - 0xFFFF); i--) {
            if (dv.getUint32(i, true) === 0x06054b50) {
                eocd = i;
                break;
            }
        }
        if (eocd < 0) {
            throw new ZipError('The style archive is not a ZIP archive.');
        }
        const count = dv.getUint16(eocd + 10, true);
        const dirSize = dv.getUint32(eocd + 12, true);
        const dirOffset = dv.getUint32(eocd + 16, true);
        if (dirOffset + dirSize > eocd) {
            throw new ZipError('The style archive is damaged: its directory lies outside the file.');
        }
        const entries = [];
        let p = dirOffset;
        for (let i = 0; i < count; i++) {
            if (p + 46 > eocd || dv.getUint32(p, true) !== 0x02014b50) {
                throw new ZipError('The style archive is damaged: bad directory entry ' + (i + 1) + '.');
            }
            const flags = dv.getUint16(p + 8, true);
            const method = dv.getUint16(p + 10, true);
            const crc = dv.getUint32(p + 16, true);
            const compressedSize = dv.getUint32(p + 20, true);
            const size = dv.getUint32(p + 24, true);
            const nameLen = dv.getUint16(p + 28, true);
            const extraLen = dv.getUint16(p + 30, true);
            const commentLen = dv.getUint16(p + 32, true);
            const localOffset = dv.getUint32(p + 42, true);
            const nameBytes = u8.subarray(p + 46, p + 46 + nameLen);
            const name = flags & 0x800 ? new TextDecoder('utf-8').decode(nameBytes) : decodeText(nameBytes);
            p += 46 + nameLen + extraLen + commentLen;
            if (localOffset + 30 > u8.length || dv.getUint32(localOffset, true) !== 0x04034b50) {
                throw new ZipError('The style archive is damaged: entry "' + name + '" has no local header.');
            }
            const dataOffset = localOffset + 30 + dv.getUint16(localOffset + 26, true) + dv.getUint16(localOffset + 28, true);
            if (dataOffset + compressedSize > u8.length) {
                throw new ZipError('The style archive is damaged: entry "' + name + '" is cut short.');
            }
            entries.push({ name: name.replace(/\\/g, '/'), method: method, crc: crc, compressedSize: compressedSize, size: size, dataOffset: dataOffset, encrypted: (flags & 1) === 1 });
        }
        return { bytes: u8, entries: entries };
    }

    // Inflates raw deflate data where the platform offers a decompressor (current browsers
    // and Node do); the publishing stores its entries, so this is only for foreign archives.
    async function inflateRaw(bytes) {
        if (typeof DecompressionStream === 'undefined') {
            throw new ZipError('This browser cannot unpack compressed archive entries.');
        }
        const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
        return new Uint8Array(await new Response(stream).arrayBuffer());
    }

    // The bytes of one entry, by name (compared without regard to case and leading "./").
    async function readZipEntry(archive, name) {
        const wanted = name.toLowerCase().replace(/^\.?\//, '');
        const entry = archive.entries.find(function (e) { return e.name.toLowerCase().replace(/^\.?\//, '') === wanted; });
        if (!entry) {
            return null;
        }
        if (entry.encrypted) {
            throw new ZipError('The entry "' + entry.name + '" is encrypted.');
        }
        const raw = archive.bytes.subarray(entry.dataOffset, entry.dataOffset + entry.compressedSize);
        let data;
        if (entry.method === 0) {
            data = raw;
        } else if (entry.method === 8) {
            data = await inflateRaw(raw);
        } else {
            throw new ZipError('The entry "' + entry.name + '" uses an unknown packing method ' + entry.method + '.');
        }
        if (data.length !== entry.size || crc32(data) !== entry.crc) {
            throw new ZipError('The entry "' + entry.name + '" is damaged (check sum mismatch).');
        }
        return data;
    }

    // ------------------------------------------------------------------ SWF page pictures

    // Finds the picture inside a page movie: the page converter writes one JPEG bitmap
    // (DefineBitsJPEG2/3/4); PNG or GIF data in those tags is recognised too.
    // Takes the movie's bytes; a compressed movie ("CWS") must be inflated by the caller
    // (see swfBitmapFromMovie). Gives { mime, bytes } or null when the movie has none.
    function swfBitmap(movie) {
        const u8 = movie instanceof Uint8Array ? movie : new Uint8Array(movie);
        if (u8.length < 9 || u8[0] !== 0x46 || u8[1] !== 0x57 || u8[2] !== 0x53) {
            return null;
        }
        const nbits = u8[8] >> 3;
        let p = 8 + Math.ceil((5 + 4 * nbits) / 8) + 4;
        const dv = new DataView(u8.buffer, u8.byteOffset, u8.byteLength);
        while (p + 2 <= u8.length) {
            const head = dv.getUint16(p, true);
            const code = head >> 6;
            let len = head & 0x3F;
            p += 2;
            if (len === 0x3F) {
                if (p + 4 > u8.length) {
                    return null;
                }
                len = dv.getUint32(p, true);
                p += 4;
            }
            if (code === 0 || p + len > u8.length) {
                return null;
            }
            if (code === 21 || code === 35 || code === 90) {
                let start = p + 2;
                let end = p + len;
                if (code !== 21) {
                    const alphaOffset = dv.getUint32(p + 2, true);
                    start = p + 6 + (code === 90 ? 2 : 0);
                    end = Math.min(end, start + alphaOffset);
                }
                let data = u8.subarray(start, end);
                // Old writers put an empty JPEG stream (FF D9 FF D8) in front of the picture.
                if (data.length > 4 && data[0] === 0xFF && data[1] === 0xD9 && data[2] === 0xFF && data[3] === 0xD8) {
                    data = data.subarray(4);
                }
                let mime = 'image/jpeg';
                if (data[0] === 0x89 && data[1] === 0x50) {
                    mime = 'image/png';
                } else if (data[0] === 0x47 && data[1] === 0x49) {
                    mime = 'image/gif';
                }
                return { mime: mime, bytes: data };
            }
            p += len;
        }
        return null;
    }

    async function swfBitmapFromMovie(buffer) {
        let u8 = new Uint8Array(buffer);
        if (u8.length > 8 && u8[0] === 0x43 && u8[1] === 0x57 && u8[2] === 0x53 && typeof DecompressionStream !== 'undefined') {
            const stream = new Blob([u8.subarray(8)]).stream().pipeThrough(new DecompressionStream('deflate'));
            const body = new Uint8Array(await new Response(stream).arrayBuffer());
            const plain = new Uint8Array(8 + body.length);
            plain.set(u8.subarray(0, 8));
            plain[0] = 0x46;
            plain.set(body, 8);
            u8 = plain;
        }
        return swfBitmap(u8);
    }

    // The files to try, in order, for a picture whose file is a movie: the same base
    // name as a JPEG or PNG picture beside it.
    function pictureCandidates(src) {
        if (!/\.swf$/i.test(src)) {
            return [src];
        }
        const base = src.slice(0, -4);
        return [base + '.jpg', base + '.png'];
    }

    // ------------------------------------------------------------------ mag.xml

    function linkOf(a) {
        return {
            type: (a.linktype || 'none').toLowerCase(),
            url: a.url || '',
            target: a.target || '_blank',
            page: Math.max(1, Math.floor(toNum(a.page, 1))),
            email: a.email || ''
        };
    }

    function readElement(node) {
        const a = node.attrs;
        const el = {
            kind: node.name,
            left: toNum(a.left, 0),
            top: toNum(a.top, 0),
            width: toNum(a.width, 0),
            height: toNum(a.height, 0),
            rotation: toNum(a.rotation, 0),
            scaleX: toNum(a.scaleX, 1),
            scaleY: toNum(a.scaleY, 1),
            mouseEnabled: toBool(a.mouseenabled, true),
            src: (a.src || '').replace(/\\/g, '/'),
            link: linkOf(a)
        };
        switch (node.name) {
        case 'img':
            el.keepAspect = toBool(a.keepar, false);
            el.videoService = toBool(a.yt, false);
            break;
        case 'snd':
            el.loop = toBool(a.loop, true);
            el.delay = toNum(a.delay, 0);
            el.onlyWhenActive = toBool(a.onlywhenactive, true);
            break;
        case 'vid':
            el.autoplay = toBool(a.autoplay, true);
            el.loop = toBool(a.loop, true);
            el.delay = toNum(a.delay, 0);
            el.preview = (a.preview || '').replace(/\\/g, '/');
            el.onlyWhenActive = toBool(a.onlywhenactive, false);
            break;
        case 'txt':
            el.content = a.content || node.text || '';
            el.align = a.align || 'left';
            el.color = cssColor(a.color, '#000000');
            el.size = toNum(a.size, 12);
            el.font = a.font || 'Tahoma';
            el.bold = toBool(a.bold, false);
            el.italic = toBool(a.italic, false);
            el.underline = toBool(a.underline, false);
            break;
        case 'area':
            el.color = cssColor(a.bgcolor, '#ffffff');
            el.alpha = toNum(a.alpha, 0.2);
            if (!a.linktype) {
                el.link.type = 'none';
            }
            break;
        default:
            break;
        }
        return el;
    }

    function readPage(node, index) {
        const a = node.attrs;
        return {
            index: index,
            spread: node.name === 'spreadpage' || toBool(a.isSimplePage, false),
            bgColor: cssColor(a.bgcolor, '#ffffff'),
            stiff: toBool(a.stiff, false),
            turningEnabled: toBool(a.turningenabled, true),
            print: (a.print || '').replace(/\\/g, '/'),
            download: a.download || '',
            thumb: (a.pagethumb || '').replace(/\\/g, '/'),
            elements: node.children.filter(function (c) { return c.name !== 'links'; }).map(readElement)
        };
    }

    // Reads mag.xml (the book in publish form) into the viewer's book description.
    function parseMag(source) {
        const root = parseXml(source);
        if (root.name !== 'book') {
            throw new XmlError('mag.xml has no "book" root element.');
        }
        const a = root.attrs;
        const pages = [];
        let music = '';
        const chapters = root.children.filter(function (c) { return c.name === 'chapter'; });
        // The project form wraps chapters and pages; accept it too.
        const wrapped = child(root, 'Chapters');
        (chapters.length ? chapters : (wrapped ? wrapped.children : [])).forEach(function (ch) {
            if (!music && ch.attrs.bgsound) {
                music = ch.attrs.bgsound.replace(/\\/g, '/');
            }
            const pageHolder = child(ch, 'Pages') || ch;
            pageHolder.children.forEach(function (p) {
                if (p.name === 'page' || p.name === 'spreadpage') {
                    const elemHolder = child(p, 'elem');
                    const page = readPage(elemHolder ? { name: p.name, attrs: p.attrs, children: elemHolder.children } : p, pages.length);
                    pages.push(page);
                }
            });
        });
        const box = child(child(root, 'background'), 'box');
        const bookmarks = child(root, 'bookmarks');
        const langs = (a.lang || '').split(',').map(function (s) { return s.trim(); }).filter(Boolean);
        return {
            title: a.title || '',
            uid: a.uid || '',
            pageWidth: toNum(a.pagewidth, 0),
            pageHeight: toNum(a.pageheight, 0),
            ltr: toBool(a.ltr, true),
            bgColor: cssColor(a.bgcolor, '#cccccc'),
            centerCovers: toBool(a.centercovers, true),
            startPage: Math.max(1, Math.floor(toNum(a.startpage, 1))),
            slideDelay: Math.max(0.5, toNum(a.slidedelay, 3)),
            slideRepeat: toBool(a.sliderepeat, false),
            slideStart: toBool(a.slidestart, false),
            pageSounds: toBool(a.pagesounds, true),
            turnSpeed: toNum(a.dragspeed, 0.5),
            fullscreenOpened: toBool(a.fullscreenopened, false),
            zoom: {
                init: toNum(a.zoominit, 0.5),
                min: Math.max(0.1, toNum(a.zoomminscale, 0.1)),
                max: Math.max(1, toNum(a.zoommaxscale, 5)),
                steps: Math.max(1, toNum(a.zoomsteps, 1)),
                wheel: toBool(a.zoomwheel, false),
                doubleClick: toBool(a.zoomdoubleclick, false),
                bar: toBool(a.zoombar, true)
            },
            keys: {
                fullscreen: toNum(a.keyfullscreen, 122),
                prev: toNum(a.keyprevpage, 37),
                next: toNum(a.keynextpage, 39),
                first: toNum(a.keyfirstpage, 36),
                last: toNum(a.keylastpage, 35),
                zoomIn: toNum(a.keyzoomin, 38),
                zoomOut: toNum(a.keyzoomout, 40)
            },
            margins: {
                left: toNum(a.marginleft, 20),
                right: toNum(a.marginright, 20),
                top: toNum(a.margintop, 70),
                bottom: toNum(a.marginbottom, 75)
            },
            langs: langs.length ? langs : ['en'],
            langPath: a.langpath || 'res/languages/',
            flagPath: a.flagpath || 'res/flags/',
            thumbPath: a.thumbpath || 'res/thumbnails/thumb_{{num}}.png',
            searchIndex: (a.searchindex || 'res/other/search.txt').replace(/\\/g, '/'),
            download: a.download || '',
            password: a.password || '',
            passwordFrom: toNum(a.pwstart, 0),
            background: parseBox(box ? box.attrs : {}),
            bookmarks: (bookmarks ? bookmarks.children : []).map(function (b) {
                // The book counts bookmark pages from 0; the reader from 1.
                return { title: b.attrs.title || '', page: Math.max(0, Math.floor(toNum(b.attrs.page, 0))) + 1, color: cssColor(b.attrs.color, '#888888') };
            }),
            music: music,
            pages: pages
        };
    }

    // The background box: "color(N)", "gradient(type,N2,N)" or "image(path)".
    function parseBox(attrs) {
        const text = (attrs.background || '').trim();
        const m = /^(color|gradient|image)\((.*)\)$/i.exec(text);
        const box = {
            kind: 'none',
            repeat: toBool(attrs.backgroundrepeat, false),
            alpha: Math.min(1, Math.max(0, toNum(attrs.alpha, 1))),
            anchors: attrs.anchors || '0,0,pw,ph'
        };
        if (!m) {
            return box;
        }
        const kind = m[1].toLowerCase();
        const arg = m[2].trim();
        if (kind === 'color') {
            box.kind = 'color';
            box.color = cssColor(arg, '#cccccc');
        } else if (kind === 'image') {
            box.kind = 'image';
            box.url = arg.replace(/\\/g, '/');
        } else {
            const parts = arg.split(',').map(function (s) { return s.trim(); });
            box.kind = 'gradient';
            box.type = (parts[0] || 'radial').toLowerCase();
            box.colors = [cssColor(parts[1], '#ffffff'), cssColor(parts[2], '#cccccc')];
        }
        return box;
    }

    // The CSS background of a box.
    function boxCss(box) {
        switch (box.kind) {
        case 'color':
            return box.color;
        case 'image':
            return 'url("' + encodeURI(box.url) + '") center / ' + (box.repeat ? 'auto repeat' : 'cover no-repeat');
        case 'gradient':
            if (box.type.indexOf('linear') === 0) {
                const dir = /v/.test(box.type.slice(7)) ? 'to bottom' : 'to right';
                return 'linear-gradient(' + dir + ', ' + box.colors[0] + ', ' + box.colors[1] + ')';
            }
            return 'radial-gradient(circle, ' + box.colors[0] + ', ' + box.colors[1] + ')';
        default:
            return '';
        }
    }

    // ------------------------------------------------------------------ toolbardata.xml

    const BUTTON_NAMES = ['bookmarks', 'toc', 'thumbnail', 'print', 'download', 'music', 'mute', 'share',
        'zoomin', 'zoomout', 'search', 'fullscreen', 'exitfullscreen', 'firstpage', 'previous', 'play',
        'stop', 'next', 'lastpage'];

    function parseToolbar(source) {
        const root = parseXml(source);
        function value(node, name, fallback) {
            const c = child(node, name);
            return c ? c.text.trim() : fallback;
        }
        function part(name, defaultVisible) {
            const node = child(root, name);
            return { node: node, visible: toBool(value(node, 'visible', ''), defaultVisible) };
        }
        const logo = part('logo', false);
        const title = part('title', true);
        const pagenum = part('pagenum', true);
        const buttonsNode = child(root, 'buttons');
        const buttons = [];
        (buttonsNode ? buttonsNode.children : []).forEach(function (b) {
            if (b.name !== 'button') {
                return;
            }
            buttons.push({
                name: value(b, 'name', ''),
                visible: toBool(value(b, 'visible', ''), true),
                width: toNum(value(b, 'width', ''), 40),
                height: toNum(value(b, 'height', ''), 40)
            });
        });
        function font(node) {
            return {
                color: cssColor(value(node, 'color', ''), '#ffffff'),
                size: toNum(value(node, 'size', ''), 12),
                font: value(node, 'font', '') || 'Tahoma',
                bold: toBool(value(node, 'bold', ''), false),
                italic: toBool(value(node, 'italic', ''), false),
                underline: toBool(value(node, 'underline', ''), false)
            };
        }
        return {
            logo: {
                visible: logo.visible,
                file: value(logo.node, 'filename', '').replace(/\\/g, '/'),
                position: toNum(value(logo.node, 'position', ''), 0),
                width: toNum(value(logo.node, 'width', ''), 50),
                height: toNum(value(logo.node, 'height', ''), 50),
                url: value(logo.node, 'url', '')
            },
            title: Object.assign({ visible: title.visible, text: value(title.node, 'text', ''), url: value(title.node, 'url', '') }, font(title.node)),
            pagenum: Object.assign({ visible: pagenum.visible }, font(pagenum.node)),
            language: { visible: part('language', true).visible },
            searchbox: { visible: part('searchbox', true).visible },
            zoombar: { visible: part('zoombar', false).visible },
            buttons: buttons
        };
    }

    // The template the viewer uses when toolbardata.xml is missing: every default button.
    function defaultToolbar() {
        const hidden = ['download', 'mute', 'exitfullscreen', 'stop'];
        return {
            logo: { visible: false, file: '', position: 0, width: 50, height: 50, url: '' },
            title: { visible: true, text: '', url: '', color: '#ffffff', size: 12, font: 'Tahoma', bold: false, italic: false, underline: false },
            pagenum: { visible: true, color: '#ffffff', size: 12, font: 'Tahoma', bold: false, italic: false, underline: false },
            language: { visible: true },
            searchbox: { visible: true },
            zoombar: { visible: false },
            buttons: BUTTON_NAMES.map(function (n) { return { name: n, visible: hidden.indexOf(n) < 0, width: 40, height: 40 }; })
        };
    }

    // ------------------------------------------------------------------ toc.xml

    function parseToc(source) {
        const root = parseXml(source);
        function entries(node) {
            return node.children.map(function (c) {
                return { page: Math.max(0, Math.floor(toNum(c.attrs.page, 0))), title: c.attrs.value || '', children: entries(c) };
            });
        }
        return entries(root);
    }

    // ------------------------------------------------------------------ search.txt

    // One text per page: each page is its text line followed by a form-feed line.
    function parseSearchText(source) {
        const text = typeof source === 'string' ? source : decodeText(source);
        const pages = [];
        let current = [];
        text.split(/\r\n|\r|\n/).forEach(function (line) {
            if (line === '\f') {
                pages.push(current.join(' ').replace(/\s+/g, ' ').trim());
                current = [];
            } else if (line) {
                current.push(line);
            }
        });
        if (current.length) {
            pages.push(current.join(' ').replace(/\s+/g, ' ').trim());
        }
        return pages;
    }

    function foldCase(s) {
        return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
    }

    // Pages whose text holds every word of the query, with a snippet around the first hit.
    function searchPages(pageTexts, query, limit) {
        const words = foldCase(query).split(/\s+/).filter(Boolean);
        const hits = [];
        if (!words.length) {
            return hits;
        }
        for (let i = 0; i < pageTexts.length && hits.length < (limit || 200); i++) {
            const text = pageTexts[i];
            const folded = foldCase(text);
            if (folded.length !== text.length) {
                // Folding changed the length (rare scripts): match on the plain lower case.
                if (!words.every(function (w) { return text.toLowerCase().indexOf(w) >= 0; })) {
                    continue;
                }
                hits.push({ page: i + 1, snippet: text.slice(0, 80) });
                continue;
            }
            if (!words.every(function (w) { return folded.indexOf(w) >= 0; })) {
                continue;
            }
            const at = folded.indexOf(words[0]);
            const from = Math.max(0, at - 30);
            const to = Math.min(text.length, at + words[0].length + 50);
            hits.push({ page: i + 1, snippet: (from > 0 ? '...' : '') + text.slice(from, to) + (to < text.length ? '...' : '') });
        }
        return hits;
    }

    // ------------------------------------------------------------------ words.json

    // The word positions published beside the book: page number -> [{text, left, top, width,
    // height}] in page coordinates, in reading order. Pages without a usable word are left out.
    function parsePageWords(bytes) {
        const data = JSON.parse(typeof bytes === 'string' ? bytes : decodeText(bytes));
        const pages = {};
        Object.keys((data && data.pages) || {}).forEach(function (key) {
            const number = Number(key);
            const list = data.pages[key];
            if (!(number > 0) || Math.floor(number) !== number || !Array.isArray(list)) {
                return;
            }
            const words = list.filter(function (w) {
                return Array.isArray(w) && typeof w[0] === 'string' && w[0].trim() && Number(w[3]) > 0 && Number(w[4]) > 0;
            }).map(function (w) {
                return { text: w[0].trim(), left: Number(w[1]) || 0, top: Number(w[2]) || 0, width: Number(w[3]), height: Number(w[4]) };
            });
            if (words.length) {
                pages[number] = words;
            }
        });
        return pages;
    }

    // Where a word of a page's text layer goes, so that its letters cover the word on the page's
    // picture: its box's corner as fractions of the page, a font as tall as the box as a fraction
    // of the page's width (the measure the page scales by), and the horizontal stretch that makes
    // the text as wide as the box. naturalWidth is the word's width set at a font size of 1.
    function wordPlacement(word, pageWidth, pageHeight, naturalWidth) {
        const pw = pageWidth || 1;
        const ph = pageHeight || 1;
        const setWidth = (naturalWidth || 0) * word.height;
        return {
            left: word.left / pw,
            top: word.top / ph,
            fontSize: word.height / pw,
            scaleX: setWidth > 0 ? word.width / setWidth : 1
        };
    }

    // The boxes of a search's hits among a page's words, in page coordinates: every place where a
    // word of the query (as searchPages finds them) stands inside a word of the page, cut out of
    // that word by the width of the letters before and in it. measure(text) gives a text's width
    // in any unit; without it every letter counts the same.
    function wordHits(words, query, measure) {
        const terms = foldCase(query || '').split(/\s+/).filter(Boolean);
        const hits = [];
        if (!terms.length) {
            return hits;
        }
        const widthOf = measure || function (text) { return text.length; };
        (words || []).forEach(function (word) {
            let text = foldCase(word.text);
            if (text.length !== word.text.length) {
                text = word.text.toLowerCase();
            }
            // Folding that changes a word's length leaves no letter positions: the whole word is the hit.
            const letters = text.length === word.text.length;
            const whole = widthOf(word.text) || 1;
            terms.forEach(function (term) {
                for (let at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.length)) {
                    const before = letters ? widthOf(word.text.slice(0, at)) / whole : 0;
                    const inside = letters ? widthOf(word.text.slice(at, at + term.length)) / whole : 1;
                    hits.push({ left: word.left + word.width * before, top: word.top, width: word.width * inside, height: word.height });
                }
            });
        });
        return hits;
    }

    // ------------------------------------------------------------------ properties.json

    function asList(value) {
        if (value === undefined || value === null) {
            return [];
        }
        return Array.isArray(value) ? value : (typeof value === 'object' && Object.keys(value).length ? [value] : []);
    }

    function jsonValue(node, fallback) {
        return node && typeof node === 'object' && 'value' in node ? node.value : fallback;
    }

    // Reads the mobile description into the same book description mag.xml gives, with
    // the mobile page images as the pages' pictures.
    function parseProperties(json, base) {
        const data = typeof json === 'string' ? JSON.parse(json) : json;
        const props = data && data.bookProperties;
        if (!props || !props.pages) {
            throw new Error('properties.json has no book properties.');
        }
        const prefix = base || '';
        const dv = props.pages.defaultValue || {};
        const width = toNum(jsonValue(dv.width), 0) || toNum(jsonValue(props.bookWidth), 0);
        const height = toNum(jsonValue(dv.height), 0) || toNum(jsonValue(props.bookHeight), 0);
        const pageList = asList(props.pages.elements && props.pages.elements.page);
        // Colours in this file have red and blue exchanged (0xBBGGRR).
        function swapped(node) {
            const n = toNum(node, NaN);
            return Number.isFinite(n) ? cssColor(((n & 0xFF) << 16) | (n & 0xFF00) | ((n >> 16) & 0xFF), null) : null;
        }
        const pages = pageList.map(function (p, i) {
            const id = Math.floor(toNum(jsonValue(p.id), i + 1));
            const num = String(id).padStart(4, '0');
            const links = asList(p.links && p.links.link).map(function (l) {
                const urls = asList(l.urls && l.urls.url).map(function (u) { return u.src || ''; }).filter(Boolean);
                const page = l.page && l.page.id ? Math.floor(toNum(l.page.id, 0)) : 0;
                return {
                    kind: 'area',
                    left: toNum(jsonValue(l.x), 0),
                    top: toNum(jsonValue(l.y), 0),
                    width: toNum(jsonValue(l.width), 0),
                    height: toNum(jsonValue(l.height), 0),
                    rotation: 0, scaleX: 1, scaleY: 1, mouseEnabled: true, src: '',
                    color: '#ffffff', alpha: 0,
                    link: page > 0 ? { type: 'page', page: page, url: '', target: '_self', email: '' }
                        : { type: urls.length ? 'url' : 'none', url: urls[0] || '', target: '_blank', page: 1, email: '' }
                };
            });
            const picture = {
                kind: 'img', left: 0, top: 0, width: width, height: height, rotation: 0, scaleX: 1, scaleY: 1,
                mouseEnabled: false, src: prefix + 'res/mobile/page' + num + '_i1.jpg',
                hiRes: prefix + 'res/mobile/page' + num + '_i2.jpg', link: { type: 'none' }
            };
            return {
                index: i, spread: false, bgColor: swapped(jsonValue(dv.BGColor)) || '#ffffff', stiff: false, turningEnabled: true,
                print: '', download: '', thumb: picture.src, elements: [picture].concat(links)
            };
        });
        function tocEntries(node) {
            return asList(node && node.tocData).map(function (t) {
                return { page: Math.floor(toNum(jsonValue(t.pageNumber), 0)), title: jsonValue(t.title, ''), children: tocEntries(t.children) };
            });
        }
        const root = data.tableOfContent && data.tableOfContent.tocData;
        const bg = props.bookBG || {};
        const slideMs = toNum(jsonValue(dv.slideshowDelay), 3000);
        return {
            title: jsonValue(props.bookName, ''),
            uid: jsonValue(props.bookId, ''),
            pageWidth: width,
            pageHeight: height,
            ltr: !toBool(jsonValue(props.rightToLeftMode), false),
            singlePage: toBool(jsonValue(props.singlePageMode), false),
            bgColor: swapped(bg.color) || '#cccccc',
            centerCovers: true,
            startPage: 1,
            slideDelay: Math.max(0.5, slideMs / 1000),
            slideRepeat: false,
            slideStart: false,
            pageSounds: false,
            fullscreenOpened: false,
            zoom: { init: 0.5, min: 1, max: 3, steps: 1, wheel: false, doubleClick: true, bar: false },
            keys: { fullscreen: 122, prev: 37, next: 39, first: 36, last: 35, zoomIn: 38, zoomOut: 40 },
            margins: { left: 10, right: 10, top: 10, bottom: 60 },
            langs: [jsonValue(props.bookLang, 'en') || 'en'],
            langPath: 'res/languages/',
            flagPath: 'res/flags/',
            thumbPath: '',
            searchIndex: props.searchIndex && props.searchIndex.ext ? 'res/' + props.searchIndex.ext : 'res/other/search.txt',
            download: '',
            password: '',
            passwordFrom: 0,
            background: { kind: 'color', color: swapped(bg.color) || '#cccccc', repeat: false, alpha: 1, anchors: '' },
            bookmarks: [],
            music: '',
            pages: pages,
            toc: root ? tocEntries(root.children) : [],
            visible: {
                toc: toBool(jsonValue(props.tocVisible), true),
                play: toBool(jsonValue(props.slideshowVisible), true),
                bookmarks: toBool(jsonValue(props.bookmarksVisible), true),
                search: toBool(jsonValue(props.searchVisible), false),
                navigation: toBool(jsonValue(props.navigationVisible), true)
            }
        };
    }

    // ------------------------------------------------------------------ layout

    // Splits n pages into views. Single mode: one page a view. Double mode: the front
    // cover alone, then pairs, and the back cover alone when the count is even.
    function buildSpreads(pageCount, double) {
        const spreads = [];
        if (!double) {
            for (let i = 0; i < pageCount; i++) {
                spreads.push([i]);
            }
            return spreads;
        }
        if (pageCount > 0) {
            spreads.push([0]);
        }
        for (let i = 1; i < pageCount; i += 2) {
            spreads.push(i + 1 < pageCount ? [i, i + 1] : [i]);
        }
        return spreads;
    }

    function spreadOfPage(spreads, pageIndex) {
        for (let s = 0; s < spreads.length; s++) {
            if (spreads[s].indexOf(pageIndex) >= 0) {
                return s;
            }
        }
        return pageIndex < 0 || !spreads.length ? 0 : spreads.length - 1;
    }

    // Which page stands on which side of a view. In a right-to-left book the lower page
    // number is on the right and the book opens the other way; a lone first page is
    // the front cover, a lone last page the back cover.
    function sidesOf(spread, ltr, double, isFirst) {
        if (!double) {
            return { left: null, right: null, single: spread[0] };
        }
        const lower = spread[0];
        if (spread.length === 1) {
            // The front cover lies on the side the book opens to, a back cover on the other.
            const onRight = isFirst === ltr;
            return onRight ? { left: null, right: lower } : { left: lower, right: null };
        }
        const higher = spread[1];
        return ltr ? { left: lower, right: higher } : { left: higher, right: lower };
    }

    // Page size and placement of the book in a view of the given size. Double mode is
    // chosen when two pages fit with at least the size a single page would get at 70 %.
    function fitBook(viewWidth, viewHeight, pageWidth, pageHeight, margins, forceSingle) {
        const m = margins || { left: 0, right: 0, top: 0, bottom: 0 };
        const w = Math.max(1, viewWidth - m.left - m.right);
        const h = Math.max(1, viewHeight - m.top - m.bottom);
        const pw = pageWidth > 0 ? pageWidth : 600;
        const ph = pageHeight > 0 ? pageHeight : 800;
        const single = Math.min(w / pw, h / ph);
        const twin = Math.min(w / (2 * pw), h / ph);
        const double = !forceSingle && viewWidth >= viewHeight * 0.9 && twin >= single * 0.7;
        const scale = double ? twin : single;
        const bookWidth = pw * scale * (double ? 2 : 1);
        const bookHeight = ph * scale;
        return {
            double: double,
            scale: scale,
            pageWidth: pw * scale,
            pageHeight: bookHeight,
            left: m.left + (w - bookWidth) / 2,
            top: m.top + (h - bookHeight) / 2,
            width: bookWidth,
            height: bookHeight
        };
    }

    // Zoom steps: the next level up or down within the book's limits.
    function nextZoom(current, direction, zoom) {
        const factor = 1 + 0.5 / Math.max(1, zoom.steps || 1);
        const next = direction > 0 ? current * factor : current / factor;
        const min = Math.min(1, zoom.min);
        const clamped = Math.min(zoom.max, Math.max(min, next));
        return Math.abs(clamped - 1) < 0.05 ? 1 : clamped;
    }

    // The thumbnail of a page: its own entry, else the book's pattern with the 0-based number.
    function thumbOf(book, pageIndex) {
        const page = book.pages[pageIndex];
        if (page && page.thumb) {
            return page.thumb;
        }
        return book.thumbPath ? book.thumbPath.replace(/\{\{num\}\}/g, String(pageIndex)) : '';
    }

    // ------------------------------------------------------------------ page curl

    // A page that turns is folded along a straight line: the part beyond the fold lies over the
    // rest of the page with its back up, and the page below shows where it lifted. Worked out on
    // one page with its hinge at x = 0 and its free edge at x = width (y grows downwards); the
    // corner that turns is the free edge's bottom corner, or its top corner when fromTop.

    // Affine maps as CSS matrix(a, b, c, d, e, f): (x, y) -> (a x + c y + e, b x + d y + f).
    function applyMatrix(m, p) {
        return { x: m[0] * p.x + m[2] * p.y + m[4], y: m[1] * p.x + m[3] * p.y + m[5] };
    }

    // The map that does m2 first, then m1.
    function multiplyMatrix(m1, m2) {
        return [
            m1[0] * m2[0] + m1[2] * m2[1], m1[1] * m2[0] + m1[3] * m2[1],
            m1[0] * m2[2] + m1[2] * m2[3], m1[1] * m2[2] + m1[3] * m2[3],
            m1[0] * m2[4] + m1[2] * m2[5] + m1[4], m1[1] * m2[4] + m1[3] * m2[5] + m1[5]
        ];
    }

    function invertMatrix(m) {
        const det = m[0] * m[3] - m[1] * m[2];
        const a = m[3] / det;
        const b = -m[1] / det;
        const c = -m[2] / det;
        const d = m[0] / det;
        return [a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])];
    }

    // The part of a convex polygon where the linear function side(p) is not negative.
    function clipPolygon(points, side) {
        const out = [];
        points.forEach(function (p, i) {
            const q = points[(i + 1) % points.length];
            const sp = side(p);
            const sq = side(q);
            if (sp >= 0) {
                out.push(p);
            }
            if ((sp >= 0) !== (sq >= 0)) {
                const t = sp / (sp - sq);
                out.push({ x: p.x + (q.x - p.x) * t, y: p.y + (q.y - p.y) * t });
            }
        });
        return out;
    }

    function clipToBox(points, left, top, right, bottom) {
        let shape = clipPolygon(points, function (p) { return p.x - left; });
        shape = clipPolygon(shape, function (p) { return right - p.x; });
        shape = clipPolygon(shape, function (p) { return p.y - top; });
        return clipPolygon(shape, function (p) { return bottom - p.y; });
    }

    function curlStart(width, height, fromTop) {
        return { x: width, y: fromTop ? 0 : height };
    }

    // How long a turn by click or key takes, in ms, for the book's flip speed (0 to 1, the
    // default 0.5 giving 700 ms; 1 turns at once).
    function turnDuration(speed) {
        const s = typeof speed === 'number' && isFinite(speed) ? Math.min(1, Math.max(0, speed)) : 0.5;
        return Math.round(1400 * (1 - s));
    }

    // Where the turning corner may be: within the page's height, no farther from the hinge's end
    // on the corner's own edge than the page is wide, nor from its other end than the page's
    // diagonal, since paper does not stretch.
    function constrainCurl(width, height, fromTop, point) {
        let x = point.x;
        let y = Math.min(height, Math.max(0, point.y));
        const own = [fromTop ? 0 : height, width];
        const limits = [own, [fromTop ? height : 0, Math.hypot(width, height)], own];
        limits.forEach(function (limit) {
            const dy = y - limit[0];
            const d = Math.hypot(x, dy);
            if (d > limit[1]) {
                x = x * limit[1] / d;
                y = limit[0] + dy * limit[1] / d;
            }
        });
        return { x: x, y: y };
    }

    // The corner's way on a turn by click or key, progress 0 (page down) to 1 (turned over): it
    // rises a little from its edge at the start, as a hand takes a page, and comes down flat on
    // the far side of the hinge.
    const CURL_LIFT = 0.12;

    function curlPathPoint(width, height, fromTop, progress) {
        const p = Math.min(1, Math.max(0, progress));
        const lift = height * CURL_LIFT * Math.sin(Math.PI * p) * (1 - p * 0.6);
        const start = curlStart(width, height, fromTop);
        return constrainCurl(width, height, fromTop, { x: width - 2 * width * p, y: start.y + (fromTop ? lift : -lift) });
    }

    // How far a turn has come with its corner at point: 0 down, 1 turned over.
    function curlProgress(width, point) {
        return Math.min(1, Math.max(0, (width - point.x) / (2 * width)));
    }

    // The fold for the corner at point: the line halfway between the corner's place on the page
    // and point, as { x, y } on the line, the unit normal (nx, ny) towards the hinge's side, and
    // depth, the distance from the fold to the lifted corner. Null while the page lies flat.
    function curlFold(width, height, fromTop, point) {
        const start = curlStart(width, height, fromTop);
        const dx = point.x - start.x;
        const dy = point.y - start.y;
        const length = Math.hypot(dx, dy);
        if (length < 1e-6) {
            return null;
        }
        return { x: (start.x + point.x) / 2, y: (start.y + point.y) / 2, nx: dx / length, ny: dy / length, depth: length / 2 };
    }

    function reflectOverFold(fold, p) {
        const d = 2 * ((p.x - fold.x) * fold.nx + (p.y - fold.y) * fold.ny);
        return { x: p.x - d * fold.nx, y: p.y - d * fold.ny };
    }

    // What the reader sees of a turn, as polygons on the page: the part of the turning page still
    // lying down (front), its folded part with the back up (flap) and the part of the page below
    // that it uncovered (below). The flap is cut to the book: the page's own width on either side
    // of the hinge in a double view (double), the page alone in a single one.
    function curlShapes(width, height, fromTop, point, double) {
        const page = [{ x: 0, y: 0 }, { x: width, y: 0 }, { x: width, y: height }, { x: 0, y: height }];
        const fold = curlFold(width, height, fromTop, point);
        if (!fold) {
            return { fold: null, front: page, flap: [], below: [] };
        }
        const side = function (p) { return (p.x - fold.x) * fold.nx + (p.y - fold.y) * fold.ny; };
        const lifted = clipPolygon(page, function (p) { return -side(p); });
        const flap = lifted.map(function (p) { return reflectOverFold(fold, p); }).reverse();
        return {
            fold: fold,
            front: clipPolygon(page, side),
            flap: clipToBox(flap, double ? -width : 0, 0, width, height),
            below: lifted
        };
    }

    // A box of boxWidth x boxLength laid across the fold line: its left edge on the line, centred
    // on origin, its width running thickness along normal.
    function stripMatrix(origin, normal, thickness, boxWidth, boxLength) {
        const k = thickness / boxWidth;
        const ux = -normal.y;
        const uy = normal.x;
        return [k * normal.x, k * normal.y, ux, uy, origin.x - ux * boxLength / 2, origin.y - uy * boxLength / 2];
    }

    const CURL_STRIP_BOX = 100;

    // The CSS matrices that draw a turn in a layer over the book. turn: { width, height, fromTop,
    // point } as above, hingeX (the hinge's x in the layer) and mirrored (the page lies left of
    // its hinge). The layer holds:
    // - clip: a square of side size that keeps the hinge's side of the fold, and in it flat
    //   (its inverse), in which the rest is placed in layer coordinates;
    // - the turning page's front at frontLeft, and back, which takes the box of the page on its
    //   back (at 0, 0) from where that page lies once turned onto the folded part;
    // - shading strips of CURL_STRIP_BOX px wide boxes of length size: crease on the front and
    //   drop on the page below (both in the front box's coordinates), shine on the back (in the
    //   back's box); their thickness grows as the page lifts. shade (0 to 1) is how strong they are.
    function curlLayout(turn) {
        const w = turn.width;
        const h = turn.height;
        const fold = curlFold(w, h, turn.fromTop, turn.point) || { x: w, y: 0, nx: -1, ny: 0, depth: 0 };
        const s = turn.mirrored ? -1 : 1;
        const size = Math.ceil(4 * (w + h));
        const origin = { x: turn.hingeX + s * fold.x, y: fold.y };
        const normal = { x: s * fold.nx, y: fold.ny };
        const frontLeft = turn.mirrored ? turn.hingeX - w : turn.hingeX;
        const backLeft = turn.mirrored ? turn.hingeX : turn.hingeX - w;
        const clip = stripMatrix(origin, normal, size, size, size);
        const dot = 2 * (origin.x * normal.x + origin.y * normal.y);
        const reflect = [1 - 2 * normal.x * normal.x, -2 * normal.x * normal.y, -2 * normal.x * normal.y,
            1 - 2 * normal.y * normal.y, dot * normal.x, dot * normal.y];
        const mirror = [-1, 0, 0, 1, 2 * turn.hingeX, 0];
        const back = multiplyMatrix(reflect, multiplyMatrix(mirror, [1, 0, 0, 1, backLeft, 0]));
        const toBack = invertMatrix(back);
        const inFront = { x: origin.x - frontLeft, y: origin.y };
        const backNormal = { x: toBack[0] * normal.x + toBack[2] * normal.y, y: toBack[1] * normal.x + toBack[3] * normal.y };
        const reach = Math.min(fold.depth, w);
        return {
            size: size,
            frontLeft: frontLeft,
            clip: clip,
            flat: invertMatrix(clip),
            back: back,
            crease: stripMatrix(inFront, normal, 0.12 * w + 0.25 * reach, CURL_STRIP_BOX, size),
            drop: stripMatrix(inFront, { x: -normal.x, y: -normal.y }, 0.04 * w + 0.2 * reach, CURL_STRIP_BOX, size),
            shine: stripMatrix(applyMatrix(toBack, origin), backNormal, 0.1 * w + 0.45 * reach, CURL_STRIP_BOX, size),
            shade: Math.sin(Math.PI * Math.min(1, fold.depth / w))
        };
    }

    // ------------------------------------------------------------------ keys and address

    const NAMED_KEYS = {
        Backspace: 8, Tab: 9, Enter: 13, Escape: 27, ' ': 32, PageUp: 33, PageDown: 34, End: 35, Home: 36,
        ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Insert: 45, Delete: 46,
        '+': 187, '-': 189, '=': 187
    };

    // The Windows key code the book stores for the key of a keyboard event.
    function keyCodeOf(event) {
        const code = event.code || '';
        let m = /^Key([A-Z])$/.exec(code);
        if (m) {
            return m[1].charCodeAt(0);
        }
        m = /^Digit([0-9])$/.exec(code);
        if (m) {
            return 48 + Number(m[1]);
        }
        m = /^Numpad([0-9])$/.exec(code);
        if (m) {
            return 96 + Number(m[1]);
        }
        m = /^F([0-9]{1,2})$/.exec(code);
        if (m) {
            return 111 + Number(m[1]);
        }
        const numpad = { NumpadMultiply: 106, NumpadAdd: 107, NumpadSubtract: 109, NumpadDecimal: 110, NumpadDivide: 111 };
        if (numpad[code]) {
            return numpad[code];
        }
        if (event.key && NAMED_KEYS[event.key] !== undefined) {
            return NAMED_KEYS[event.key];
        }
        return event.keyCode || 0;
    }

    // The command a key code stands for in this book, or '' for none.
    function commandOfKey(keys, code) {
        const table = [['next', keys.next], ['prev', keys.prev], ['first', keys.first], ['last', keys.last],
            ['zoomIn', keys.zoomIn], ['zoomOut', keys.zoomOut], ['fullscreen', keys.fullscreen]];
        for (let i = 0; i < table.length; i++) {
            if (table[i][1] === code) {
                return table[i][0];
            }
        }
        if (code === 34) {
            return 'next';
        }
        if (code === 33) {
            return 'prev';
        }
        return '';
    }

    // Page address in the URL: "#page=5" (also "#/page/5", "#5" and "?page=5").
    function pageFromAddress(hash, search) {
        const h = (hash || '').replace(/^#\/?/, '');
        let m = /^(?:page[=/])?(\d+)\/?$/.exec(h) || /(?:^|&)page=(\d+)(?:&|$)/.exec(h);
        if (!m) {
            m = /[?&]page=(\d+)(?:&|$)/.exec(search || '');
        }
        return m ? Number(m[1]) : 0;
    }

    // A link target as the import keeps it: "#page=N" turns to page N, "mailto:" writes a mail,
    // anything else is a web address.
    function linkOfTarget(src) {
        const text = String(src || '').trim();
        const page = internalPageOfUrl(text);
        if (page > 0) {
            return { type: 'page', page: page };
        }
        if (/^mailto:/i.test(text)) {
            return { type: 'email', email: decodeURIComponent(text.slice(7).split('?')[0]) };
        }
        return { type: 'url', url: text, target: '_blank' };
    }

    // The page links published beside the book: page number -> [{left, top, width, height, link}].
    function parsePageLinks(bytes) {
        const data = JSON.parse(decodeText(bytes));
        const pages = {};
        Object.keys((data && data.pages) || {}).forEach(function (key) {
            const number = Number(key);
            const list = data.pages[key];
            if (!(number > 0) || !Array.isArray(list)) {
                return;
            }
            pages[number] = list.filter(function (l) {
                return l && l.width > 0 && l.height > 0 && typeof l.src === 'string' && l.src.trim();
            }).map(function (l) {
                return { left: Number(l.x) || 0, top: Number(l.y) || 0, width: Number(l.width), height: Number(l.height),
                    link: linkOfTarget(l.src) };
            });
        });
        return pages;
    }

    function attachPageLinks(book, pages) {
        book.pages.forEach(function (page, i) {
            page.links = pages[i + 1] || [];
        });
    }

    function bytesOfBase64(text) {
        const binary = typeof atob === 'function' ? atob(text) : Buffer.from(text, 'base64').toString('binary');
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) {
            bytes[i] = binary.charCodeAt(i);
        }
        return bytes;
    }

    // The page a link address names inside this book ("#page=5", "#5"), or 0 for any other address.
    function internalPageOfUrl(url) {
        const text = String(url || '').trim();
        return text[0] === '#' ? pageFromAddress(text, '') : 0;
    }

    function addressOfPage(page) {
        return '#page=' + page;
    }

    // Mobile page images and other book paths are relative to the files folder.
    function joinPath(base, path) {
        if (!path || /^[a-z][a-z0-9+.-]*:/i.test(path) || path[0] === '/') {
            return path;
        }
        return base + path.replace(/^\.\//, '');
    }

    function isWebAddress(text) {
        return /^(https?|ftp):\/\//i.test(text || '');
    }

    // A link target the viewer may open: web and mail addresses and relative files,
    // never script addresses.
    function safeUrl(text) {
        const t = (text || '').trim();
        if (!t || /^(javascript|data|vbscript):/i.test(t.replace(/\s+/g, ''))) {
            return '';
        }
        if (/^www\./i.test(t)) {
            return 'http://' + t;
        }
        return t;
    }


    // ------------------------------------------------------------------ loading

    // Reads a published book below `base` (the files folder, ending with "/").
    // fetchBytes(url) gives the file's bytes, or null when it is missing. mag.xml comes
    // from the style archive, or loose beside it where the archive was unpacked (the
    // movie container); toolbardata.xml and toc.xml are optional.
    async function loadBookFiles(base, fetchBytes) {
        const parts = await Promise.all([
            fetchBytes(base + 'res/other/style.swf'),
            fetchBytes(base + 'res/other/toolbardata.xml'),
            fetchBytes(base + 'res/other/toc.xml'),
            fetchBytes(base + 'res/other/links.json')
        ]);
        let mag = null;
        if (parts[0]) {
            mag = await readZipEntry(readZipDirectory(parts[0]), 'mag.xml');
        }
        if (!mag) {
            mag = await fetchBytes(base + 'mag.xml');
        }
        if (!mag) {
            throw new Error('the book description (mag.xml in res/other/style.swf) was not found.');
        }
        const result = { book: parseMag(mag), toolbar: defaultToolbar(), toc: null, warnings: [] };
        // A damaged template or contents file costs its part of the viewer, not the book.
        try {
            if (parts[1]) {
                result.toolbar = parseToolbar(parts[1]);
            }
        } catch (e) {
            result.warnings.push('toolbardata.xml: ' + e.message);
        }
        try {
            if (parts[2]) {
                result.toc = parseToc(parts[2]);
            }
        } catch (e) {
            result.warnings.push('toc.xml: ' + e.message);
        }
        try {
            if (parts[3]) {
                attachPageLinks(result.book, parsePageLinks(parts[3]));
            }
        } catch (e) {
            result.warnings.push('links.json: ' + e.message);
        }
        return result;
    }

    // Reads the mobile description below `base` in the same form.
    async function loadMobileFiles(base, fetchBytes) {
        const json = await fetchBytes(base + 'res/mobile/properties.json');
        if (!json) {
            throw new Error('the mobile book description (res/mobile/properties.json) was not found.');
        }
        const book = parseProperties(decodeText(json), '');
        return { book: book, toolbar: defaultToolbar(), toc: book.toc, warnings: [] };
    }

    return {
        decodeText: decodeText,
        loadBookFiles: loadBookFiles,
        loadMobileFiles: loadMobileFiles,
        parseXml: parseXml,
        XmlError: XmlError,
        crc32: crc32,
        ZipError: ZipError,
        readZipDirectory: readZipDirectory,
        readZipEntry: readZipEntry,
        swfBitmap: swfBitmap,
        swfBitmapFromMovie: swfBitmapFromMovie,
        pictureCandidates: pictureCandidates,
        cssColor: cssColor,
        parseMag: parseMag,
        readElement: readElement,
        parseBox: parseBox,
        boxCss: boxCss,
        BUTTON_NAMES: BUTTON_NAMES,
        parseToolbar: parseToolbar,
        defaultToolbar: defaultToolbar,
        parseToc: parseToc,
        parseSearchText: parseSearchText,
        searchPages: searchPages,
        parsePageWords: parsePageWords,
        wordPlacement: wordPlacement,
        wordHits: wordHits,
        parseProperties: parseProperties,
        buildSpreads: buildSpreads,
        spreadOfPage: spreadOfPage,
        sidesOf: sidesOf,
        applyMatrix: applyMatrix,
        multiplyMatrix: multiplyMatrix,
        invertMatrix: invertMatrix,
        turnDuration: turnDuration,
        constrainCurl: constrainCurl,
        curlPathPoint: curlPathPoint,
        curlProgress: curlProgress,
        curlFold: curlFold,
        curlShapes: curlShapes,
        curlLayout: curlLayout,
        CURL_STRIP_BOX: CURL_STRIP_BOX,
        fitBook: fitBook,
        nextZoom: nextZoom,
        thumbOf: thumbOf,
        keyCodeOf: keyCodeOf,
        commandOfKey: commandOfKey,
        pageFromAddress: pageFromAddress,
        addressOfPage: addressOfPage,
        internalPageOfUrl: internalPageOfUrl,
        bytesOfBase64: bytesOfBase64,
        linkOfTarget: linkOfTarget,
        parsePageLinks: parsePageLinks,
        joinPath: joinPath,
        isWebAddress: isWebAddress,
        safeUrl: safeUrl
    };
}));
