/*
 * Tovex book viewer, page half: the book on the page.
 *
 * Builds the viewer inside a host element from the book description of the data half
 * (swfaddress.js, window.TovexBook): pages with their elements, page turning (curl or card,
 * driven only while a page moves), the navigation bar of toolbardata.xml, panels for the
 * table of contents, thumbnails, bookmarks and search, zoom, music, slide show, keys,
 * full screen, print and the page address in the URL.
 * Only a window of pages around the open one lives in the document; pages further away
 * are dropped and built again when they come near.
 */
(function () {
    'use strict';
    const B = window.TovexBook;

    const TEXTS = {
        bookmarks: 'Bookmarks', toc: 'Table of contents', thumbnail: 'Thumbnails', print: 'Print',
        download: 'Download', music: 'Music on/off', mute: 'Sound off', share: 'Share', zoomin: 'Zoom in',
        zoomout: 'Zoom out', search: 'Search', fullscreen: 'Full screen', exitfullscreen: 'Leave full screen',
        firstpage: 'First page', previous: 'Previous page', play: 'Play slide show', stop: 'Stop slide show',
        next: 'Next page', lastpage: 'Last page', close: 'Close', more: 'More', book: 'Book', page: 'Page', pageOf: 'of',
        noResults: 'Nothing found.', searchPlaceholder: 'Search...', language: 'Language',
        loading: 'Opening the book...', copied: 'The address of this page was copied.',
        password: 'This page is protected. Please enter the password:', wrongPassword: 'Wrong password.',
        ok: 'OK', flash: 'Flash content cannot be shown in this browser.', video: 'Video',
        videoUnplayable: 'This video cannot be played in this browser.',
        sound: 'Play sound', fromDisk: 'This book cannot be read from a page opened from disk: browsers do not let such a page read the book\'s files. Open it through a web server (http://...) or publish it as an executable instead.',
        failed: 'The book could not be opened: '
    };

    const ICONS = {
        bookmarks: 'M6 3h12v18l-6-4-6 4z',
        toc: 'M4 6h16M4 12h16M4 18h16',
        thumbnail: 'M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h6v6h-6z',
        print: 'M6 9V3h12v6M6 18H4v-9h16v9h-2M6 14h12v7H6z',
        download: 'M12 3v12M7 10l5 5 5-5M4 20h16',
        music: 'M9 18V5l11-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0zM20 16a3 3 0 1 1-6 0 3 3 0 0 1 6 0z',
        mute: 'M4 9h4l5-4v14l-5-4H4zM16 9l5 6M21 9l-5 6',
        share: 'M18 8a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM6 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM18 22a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM8.6 13.5l6.8 4M15.4 6.5l-6.8 4',
        zoomin: 'M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM21 21l-5-5M8 11h6M11 8v6',
        zoomout: 'M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM21 21l-5-5M8 11h6',
        search: 'M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM21 21l-5-5',
        fullscreen: 'M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5',
        exitfullscreen: 'M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5',
        firstpage: 'M6 5v14M18 5l-9 7 9 7z',
        previous: 'M16 5l-9 7 9 7z',
        play: 'M7 4l13 8-13 8z',
        stop: 'M6 6h12v12H6z',
        next: 'M8 5l9 7-9 7z',
        lastpage: 'M18 5v14M6 5l9 7-9 7z',
        close: 'M6 6l12 12M18 6L6 18',
        more: 'M5 12h.01M12 12h.01M19 12h.01'
    };

    const SVG_NS = 'http://www.w3.org/2000/svg';
    const KEEP_AROUND = 2;       // views kept built on each side of the open one
    const NARROW = 600;          // below this width the bar keeps one row: the rest goes in a menu
    const ZOOM_DESCRIPTION = 'res/zoom/zoom.json'; // the documents the pages were converted from
    const PDF_LIBRARY = 'res/zoom/pdf.min.js';        // draws them (pdf.js), loaded on the first zoom in
    const PDF_WORKER = 'res/zoom/pdf.worker.min.js';
    const SHARP_LARGEST = 32 * 1024 * 1024;           // no drawing of the view holds more pixels
    // What stays in the bar when it is narrow: turning, the page number and the menu button.
    const BAR_KEEPS = ['tv-btn-previous', 'tv-btn-next', 'tv-pagenum', 'tv-btn-more'];

    function el(tag, className, attrs) {
        const node = document.createElement(tag);
        if (className) {
            node.className = className;
        }
        if (attrs) {
            Object.keys(attrs).forEach(function (k) { node.setAttribute(k, attrs[k]); });
        }
        return node;
    }

    function icon(name) {
        const svg = document.createElementNS(SVG_NS, 'svg');
        svg.setAttribute('viewBox', '0 0 24 24');
        svg.setAttribute('aria-hidden', 'true');
        const path = document.createElementNS(SVG_NS, 'path');
        path.setAttribute('d', ICONS[name] || ICONS.close);
        svg.appendChild(path);
        return svg;
    }

    // Puts the pages on the two sides of a turning sheet (either may be missing) into the boxes
    // that show them.
    function showSides(front, back, frontNode, backNode) {
        front.replaceChildren.apply(front, frontNode ? [frontNode] : []);
        back.replaceChildren.apply(back, backNode ? [backNode] : []);
    }

    // The viewer's look, put into the page once; kept here so that the page needs no
    // file besides the two scripts.
    const STYLE = [
        '.tv-root{position:relative;overflow:hidden;display:flex;flex-direction:column;width:100%;height:100%;',
        'font:14px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#fff;user-select:none}',
        '.tv-backdrop{position:absolute;inset:0;pointer-events:none}',
        '.tv-status{margin:auto;padding:1em 2em;max-width:40em;color:#222;background:#fff;border-radius:6px;text-align:center}',
        '.tv-error{color:#900}',
        // The title line is laid out first (order) and painted above the backdrop (z-index).
        '.tv-top{order:-1;position:relative;z-index:1;display:flex;align-items:center;gap:12px;padding:6px 14px;min-height:20px}',
        '.tv-title{text-decoration:none}',
        '.tv-stage{position:relative;flex:1;min-height:0;outline:none;touch-action:none;overflow:hidden}',
        '.tv-stage:focus-visible{box-shadow:inset 0 0 0 3px #4a90e2}',
        '.tv-zoom{position:absolute;inset:0;transform-origin:50% 50%}',
        '.tv-book{position:absolute;perspective:2600px;transition:transform .35s ease}',
        '.tv-slot{position:absolute;top:0;width:var(--tv-page-w);height:100%}',
        '.tv-left{left:0}.tv-right{left:var(--tv-page-w)}',
        '.tv-root:not(.tv-double) .tv-right{display:none}',
        '.tv-slot:not(.tv-empty){box-shadow:0 4px 18px rgba(0,0,0,.35)}',
        '.tv-double .tv-left:not(.tv-empty)::after,.tv-double .tv-right:not(.tv-empty)::after{content:"";position:absolute;top:0;bottom:0;width:8%;pointer-events:none;z-index:1000}',
        '.tv-double .tv-left::after{right:0;background:linear-gradient(to left,rgba(0,0,0,.22),transparent)}',
        '.tv-double .tv-right::after{left:0;background:linear-gradient(to right,rgba(0,0,0,.22),transparent)}',
        '.tv-page{position:absolute;inset:0;overflow:hidden;background-size:contain;background-position:center;background-repeat:no-repeat}',
        '.tv-el{position:absolute;box-sizing:border-box;transform-origin:0 0;margin:0;border:0;padding:0}',
        '.tv-img{object-fit:fill;-webkit-user-drag:none}',
        '.tv-sharp{pointer-events:none}.tv-sharp canvas{position:absolute;display:block}',
        '.tv-txt{white-space:pre-wrap;overflow:hidden;line-height:1.2}',
        '.tv-vid{background:#000;object-fit:contain}',
        '.tv-snd{background:rgba(0,0,0,.45);color:#fff;border-radius:50%;cursor:pointer;min-width:24px;min-height:24px}',
        '.tv-snd svg{width:70%;height:70%;fill:none;stroke:currentColor;stroke-width:2}',
        '.tv-placeholder{display:flex;align-items:center;justify-content:center;background:repeating-linear-gradient(45deg,#eee,#eee 10px,#ddd 10px,#ddd 20px);color:#555;font-size:12px;text-align:center}',
        '.tv-novideo{background-size:contain;background-position:center;background-repeat:no-repeat;background-color:#222}',
        '.tv-novideo span{background:rgba(0,0,0,.7);color:#fff;padding:6px 10px;border-radius:3px;font-size:13px}',
        '.tv-link{cursor:pointer}',
        '.tv-text{position:absolute;inset:0;z-index:1;box-sizing:border-box;padding:6% 8%;overflow:hidden;color:transparent;line-height:1.25;',
        'overflow-wrap:anywhere;user-select:text;-webkit-user-select:text;cursor:text}',
        '.tv-text::selection{background:rgba(74,144,226,.35);color:transparent}',
        '.tv-words{padding:0}',
        '.tv-word{position:absolute;white-space:pre;line-height:1;transform-origin:0 0;font-family:sans-serif}',
        '.tv-word::selection{background:rgba(74,144,226,.35);color:transparent}',
        '.tv-hit{position:absolute;z-index:1;background:rgba(255,190,0,.5);mix-blend-mode:multiply;pointer-events:none;border-radius:2px}',
        '.tv-doclink{z-index:900}',
        '.tv-link:hover,.tv-link:focus-visible{outline:2px solid rgba(74,144,226,.8)}',
        '.tv-leafbox{position:absolute;inset:0;overflow:hidden;perspective:2600px;pointer-events:none;z-index:5}',
        '.tv-leaf{position:absolute;top:0;height:100%;display:none;transform-style:preserve-3d;pointer-events:auto}',
        '.tv-hinge-left{transform-origin:0 50%}.tv-hinge-right{transform-origin:100% 50%}',
        '.tv-face{position:absolute;inset:0;backface-visibility:hidden;-webkit-backface-visibility:hidden;background:#fff;overflow:hidden}',
        '.tv-back{transform:rotateY(180deg)}',
        '.tv-shade{position:absolute;inset:0;pointer-events:none;opacity:0;background:linear-gradient(to right,rgba(0,0,0,.45),rgba(0,0,0,0) 40%,rgba(255,255,255,.2) 70%,rgba(0,0,0,.3))}',
        '.tv-leaf.tv-stiff .tv-shade{background:rgba(0,0,0,.5)}',
        '.tv-leaf.tv-stiff .tv-face{outline:2px solid rgba(0,0,0,.25)}',
        '.tv-curl{position:absolute;inset:0;overflow:hidden;display:none;z-index:1001;pointer-events:none}',
        '.tv-curl>div,.tv-curl-flat,.tv-curl-flat>div,.tv-curl-strip{position:absolute;left:0;top:0;transform-origin:0 0}',
        '.tv-curl-clip{overflow:hidden}',
        '.tv-curl-front,.tv-curl-below,.tv-curl-back{overflow:hidden;z-index:0}',
        '.tv-curl-clip,.tv-curl-back{z-index:1}',
        '.tv-curl-back{background:#fff;box-shadow:0 0 14px rgba(0,0,0,.28)}',
        '.tv-curl-strip{width:100px}.tv-curl .tv-page{z-index:0}',
        // Each moving part is a layer of its own, painted once a turn: a frame only moves the
        // layers, it repaints nothing. The text layers, invisible anyway, are left out while a page
        // turns, so that putting the pages in place for a turn lays out no words.
        '.tv-curl-clip,.tv-curl-flat,.tv-curl-front,.tv-curl-back,.tv-curl-below{will-change:transform}',
        '.tv-curl-strip{will-change:transform,opacity}.tv-turning .tv-text{display:none}',
        '.tv-curl-crease{background:linear-gradient(to right,rgba(0,0,0,.3),rgba(0,0,0,.08) 45%,rgba(0,0,0,0))}',
        '.tv-curl-drop{background:linear-gradient(to right,rgba(0,0,0,.5),rgba(0,0,0,.14) 30%,rgba(0,0,0,0))}',
        '.tv-curl-shine{background:linear-gradient(to right,rgba(0,0,0,.32),rgba(255,255,255,.3) 30%,rgba(255,255,255,.08) 55%,rgba(0,0,0,.1) 80%,rgba(0,0,0,0))}',
        '.tv-double .tv-curl-front::after{content:"";position:absolute;top:0;bottom:0;width:8%;pointer-events:none;z-index:1000}',
        '.tv-curl.tv-hinge-left .tv-curl-front::after{left:0;background:linear-gradient(to right,rgba(0,0,0,.22),transparent)}',
        '.tv-curl.tv-hinge-right .tv-curl-front::after{right:0;background:linear-gradient(to left,rgba(0,0,0,.22),transparent)}',
        '.tv-bar{position:relative;display:flex;align-items:center;justify-content:space-between;flex-wrap:wrap;gap:4px;padding:4px 10px;background:rgba(20,20,20,.78)}',
        '.tv-group{display:flex;align-items:center;gap:2px}',
        '.tv-btn{display:inline-flex;align-items:center;justify-content:center;width:36px;height:36px;padding:6px;border:0;border-radius:4px;background:transparent;color:inherit;cursor:pointer}',
        '.tv-btn[hidden]{display:none}',
        '.tv-btn:hover,.tv-btn:focus-visible{background:rgba(255,255,255,.18);outline:none}',
        '.tv-btn:disabled{opacity:.35;cursor:default}',
        '.tv-btn svg{width:100%;height:100%;fill:none;stroke:currentColor;stroke-width:2;stroke-linecap:round;stroke-linejoin:round}',
        '.tv-btn-more svg{stroke-width:3.5}',
        '.tv-narrow .tv-bar{flex-wrap:nowrap;padding:2px 6px}',
        '.tv-narrow .tv-btn{width:44px;height:44px;padding:10px}',
        '.tv-narrow .tv-pageinput{height:44px;box-sizing:border-box;font-size:16px}',
        '.tv-narrow .tv-menu .tv-searchbox input,.tv-narrow .tv-menu .tv-lang{min-height:44px;box-sizing:border-box;font-size:16px}',
        '.tv-menu{position:absolute;right:6px;bottom:100%;display:flex;flex-wrap:wrap;align-items:center;gap:4px;max-width:calc(100% - 12px);box-sizing:border-box;padding:6px;background:rgba(20,20,20,.94);border-radius:6px 6px 0 0;z-index:25}',
        '.tv-menu[hidden]{display:none}',
        '.tv-rtl .tv-nav .tv-btn svg{transform:scaleX(-1)}',
        '.tv-btn[aria-pressed="true"]{background:rgba(255,255,255,.25)}',
        '.tv-pagenum{display:inline-flex;align-items:center;margin:0 6px;white-space:nowrap}',
        '.tv-pageinput{width:5.5em;text-align:center;background:rgba(255,255,255,.15);color:inherit;border:1px solid rgba(255,255,255,.3);border-radius:3px;padding:3px}',
        '.tv-searchbox input,.tv-searchform input,.tv-lang,.tv-password input{padding:4px 6px;border-radius:3px;border:1px solid #888;font:inherit}',
        '.tv-zoombar{width:90px}',
        '.tv-panel{position:absolute;top:0;bottom:52px;left:0;width:min(320px,90%);display:flex;flex-direction:column;background:rgba(250,250,250,.97);color:#222;box-shadow:2px 0 12px rgba(0,0,0,.3);z-index:20;user-select:text}',
        '.tv-panel[hidden]{display:none}',
        '.tv-rtl .tv-panel{left:auto;right:0}',
        '.tv-panel-head{display:flex;align-items:center;justify-content:space-between;padding:6px 10px;border-bottom:1px solid #ddd}',
        '.tv-panel-head h2{margin:0;font-size:16px}',
        '.tv-panel .tv-btn{color:#333}.tv-panel .tv-btn:hover{background:rgba(0,0,0,.08)}',
        '.tv-panel-body{flex:1;overflow:auto;padding:8px 10px}',
        '.tv-list{list-style:none;margin:0;padding:0}.tv-list .tv-list{padding-left:14px}',
        '.tv-item{display:flex;justify-content:space-between;gap:8px;padding:5px 6px;color:#1a4f8a;text-decoration:none;border-left:4px solid transparent;border-radius:2px}',
        '.tv-item:hover,.tv-item:focus-visible{background:#e6eef8;outline:none}',
        '.tv-item-page{color:#777}',
        '.tv-note{color:#666;padding:6px}',
        '.tv-thumbs{display:grid;grid-template-columns:repeat(auto-fill,minmax(84px,1fr));gap:8px}',
        '.tv-thumb{display:flex;flex-direction:column;align-items:center;color:#333;text-decoration:none;padding:3px;border-radius:3px}',
        '.tv-thumb img{width:100%;height:auto;min-height:40px;background:#ddd;box-shadow:0 1px 3px rgba(0,0,0,.3)}',
        '.tv-thumb[aria-current]{background:#cfe0f5}',
        '.tv-searchform{margin-bottom:8px}.tv-searchform input{width:100%;box-sizing:border-box}',
        '.tv-toast{position:absolute;left:50%;bottom:64px;transform:translateX(-50%);padding:6px 14px;border-radius:4px;background:rgba(0,0,0,.8);opacity:0;transition:opacity .3s;pointer-events:none;z-index:30}',
        '.tv-toast.tv-show{opacity:1}',
        '.tv-live{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}',
        '.tv-password{position:absolute;left:50%;top:40%;transform:translate(-50%,-50%);padding:16px;background:#fff;color:#222;border-radius:6px;box-shadow:0 4px 24px rgba(0,0,0,.4);z-index:40;display:flex;flex-wrap:wrap;gap:8px;max-width:90%}',
        '.tv-password label{display:flex;flex-direction:column;gap:6px;width:100%}',
        '.tv-zoomed .tv-stage{cursor:grab}',
        '.tv-print{display:none}',
        '@media print{body>*:not(.tv-print){display:none!important}.tv-print{display:block}.tv-print img{display:block;max-width:100%;max-height:100vh;margin:0 auto;page-break-after:always}}',
        '@media (prefers-reduced-motion:reduce){.tv-book{transition:none}}'
    ].join('');

    function ensureStyle() {
        if (!document.getElementById('tovex-viewer-style')) {
            const style = el('style', '', { id: 'tovex-viewer-style' });
            style.textContent = STYLE;
            document.head.appendChild(style);
        }
    }

    // Runs the script at url once it is loaded; rejects when it cannot be.
    function loadScript(url) {
        return new Promise(function (resolve, reject) {
            const script = document.createElement('script');
            script.src = url;
            script.onload = resolve;
            script.onerror = function () { reject(new Error(url + ' cannot be loaded')); };
            document.head.appendChild(script);
        });
    }

    // The bytes of a file of the book, or null when it is missing or cannot be read.
    // Opened straight from disk, the browser refuses requests for the book's files: the
    // publishing also writes them into one script beside them (bookdata.js), which is loaded
    // with a script tag on the first refusal. bundleBase is the folder holding it.
    let bundleBase = '';
    let bundle = null;

    function loadBundle() {
        if (!bundle) {
            bundle = loadScript(bundleBase + 'bookdata.js').then(function () { return window.TovexBookData || null; },
                function () { return null; });
        }
        return bundle;
    }

    async function fromBundle(url) {
        if (location.protocol !== 'file:') {
            return null;
        }
        const data = await loadBundle();
        const root = new URL(bundleBase, location.href).href;
        const wanted = new URL(url, location.href).href;
        if (!data || !wanted.startsWith(root)) {
            return null;
        }
        const text = data[decodeURI(wanted.slice(root.length))];
        return typeof text === 'string' ? B.bytesOfBase64(text) : null;
    }

    async function fetchOptional(url) {
        try {
            const response = await fetch(url, { cache: 'no-cache' });
            if (response.ok) {
                return new Uint8Array(await response.arrayBuffer());
            }
        } catch (e) {
            // refused: opened from disk, or offline
        }
        return fromBundle(url);
    }

    // A text's width in the text layer's font at a size of 1.
    let measuring = null;
    function textWidth(text) {
        if (!measuring) {
            measuring = document.createElement('canvas').getContext('2d');
            measuring.font = '100px sans-serif';
        }
        return measuring.measureText(text).width / 100;
    }

    // Runs work when the browser is idle (soon, where it cannot tell); gives what cancelIdleWork takes.
    function idleWork(work) {
        return window.requestIdleCallback ? requestIdleCallback(work, { timeout: 1000 }) : -setTimeout(work, 0);
    }

    function cancelIdleWork(id) {
        if (id > 0) {
            cancelIdleCallback(id);
        } else if (id < 0) {
            clearTimeout(-id);
        }
    }

    function probeImage(url) {
        return new Promise(function (resolve) {
            const img = new Image();
            img.onload = function () { resolve(true); };
            img.onerror = function () { resolve(false); };
            img.src = url;
        });
    }

    // ---------------------------------------------------------------- element drawing
    // Shared with the page editor (res/editor), so that a page looks the same while it is
    // designed and when it is read.

    // Positions are in page pixels; percentages let the page scale freely. An element
    // saved without a size covers the page when it is the page's picture, else 40 px.
    // Elements turn about their top-left corner.
    function placeElement(node, element, pageWidth, pageHeight, position) {
        const pw = pageWidth || element.width || 1;
        const ph = pageHeight || element.height || 1;
        const fallback = position === 0 ? null : 40;
        Object.assign(node.style, {
            left: (element.left / pw * 100) + '%',
            top: (element.top / ph * 100) + '%',
            width: ((element.width || fallback || pw) / pw * 100) + '%',
            height: ((element.height || fallback || ph) / ph * 100) + '%',
            transform: element.rotation ? 'rotate(' + element.rotation + 'deg)' : ''
        });
    }

    // Stacking, the one rule of the editor, the layer list, the viewer and the published
    // book: elements are drawn in the order of the page's element list, element 0 (the
    // page's own picture) at the bottom and each later one above the ones before it; the
    // elements' `priority` does not change the order.
    function stackElement(node, position) {
        node.style.zIndex = String(position + 1);
    }

    // A text element; its font size follows the page's scale (--tv-scale).
    function textNode(element) {
        const node = el('div', 'tv-el tv-txt');
        node.textContent = element.content;
        Object.assign(node.style, {
            color: element.color, textAlign: element.align, fontFamily: element.font + ', sans-serif',
            fontSize: 'calc(' + element.size + 'px * var(--tv-scale, 1))',
            fontWeight: element.bold ? 'bold' : 'normal', fontStyle: element.italic ? 'italic' : 'normal',
            textDecoration: element.underline ? 'underline' : 'none'
        });
        return node;
    }

    // A clickable area: its colour at its alpha.
    function areaNode(element) {
        const node = el('div', 'tv-el tv-area');
        node.style.backgroundColor = element.color;
        node.style.opacity = String(element.alpha);
        return node;
    }

    // Stands for content a browser cannot show (a Flash movie, a video-service clip).
    function placeholderNode(text) {
        const node = el('div', 'tv-el tv-placeholder');
        node.textContent = text;
        return node;
    }

    // The picture to show for a movie at url: the bitmap inside it, or the picture of the
    // same name beside it; null when there is neither.
    // Whether a control can hold the keyboard focus as it stands: in the document, shown and enabled.
    function canHoldFocus(node) {
        return !!node && node.isConnected && !node.disabled && !node.closest('[hidden]') && node.getClientRects().length > 0;
    }

    // The controls that take the focus when a button of the bar goes away under it: the other
    // half of its pair, or the button that still moves the other way.
    const FOCUS_HEIRS = {
        play: ['stop'], stop: ['play'], fullscreen: ['exitfullscreen'], exitfullscreen: ['fullscreen'],
        music: ['mute'], mute: ['music'],
        firstpage: ['next', 'lastpage'], previous: ['next', 'lastpage'],
        lastpage: ['previous', 'firstpage'], next: ['previous', 'firstpage']
    };

    async function pictureOfMovie(url) {
        // From disk only the picture beside it can be shown: the movie cannot be read there.
        const bytes = location.protocol === 'file:' ? null : await fetchOptional(url);
        if (bytes) {
            try {
                const picture = await B.swfBitmapFromMovie(bytes);
                if (picture) {
                    return URL.createObjectURL(new Blob([picture.bytes], { type: picture.mime }));
                }
            } catch (e) {
                console.warn(url + ': ' + e.message);
            }
        }
        const candidates = B.pictureCandidates(url);
        for (let i = 0; i < candidates.length; i++) {
            if (await probeImage(candidates[i])) {
                return candidates[i];
            }
        }
        return null;
    }

    class Viewer {
        // host: the element to fill; options.base: the folder holding the book's files
        // (ending with "/"); options.mobile: read the mobile description instead of mag.xml.
        constructor(host, options) {
            this.host = host;
            this.base = options.base || '';
            bundleBase = this.base;
            this.options = options;
            this.texts = Object.assign({}, TEXTS);
            this.pageNodes = new Map();
            this.pictureCache = new Map();
            this.view = 0;
            this.zoom = 1;
            this.pan = { x: 0, y: 0 };
            this.turn = null;
            this.playing = false;
            this.slideTimer = 0;
            this.unlocked = false;
            this.searchTexts = null;
            this.pageWords = null;      // page number -> its words with their boxes
            this.searchQuery = '';      // the last search, whose hits the pages mark
        }

        // ---------------------------------------------------------------- loading

        async open() {
            this.host.classList.add('tv-root');
            this.host.setAttribute('aria-busy', 'true');
            this.host.textContent = '';
            const status = el('p', 'tv-status', { role: 'status' });
            status.textContent = this.texts.loading;
            this.host.appendChild(status);
            // Read the page address before anything is built: building shows a page and writes
            // that page's address into the URL.
            const fromAddress = B.pageFromAddress(location.hash, location.search);
            try {
                await this.load(fromAddress);
            } catch (e) {
                this.host.removeAttribute('aria-busy');
                status.setAttribute('role', 'alert');
                status.className = 'tv-status tv-error';
                status.textContent = location.protocol === 'file:' ? this.texts.fromDisk : this.texts.failed + e.message;
                throw e;
            }
            status.remove();
            this.host.removeAttribute('aria-busy');
            this.build();
            this.showPage((fromAddress || this.book.startPage) - 1);
            this.loadPageTexts();
            this.startMusic();
            if (this.book.slideStart) {
                this.setPlaying(true);
            }
        }

        async load(fromAddress) {
            const files = this.options.mobile ? await B.loadMobileFiles(this.base, fetchOptional)
                : await B.loadBookFiles(this.base, fetchOptional);
            files.warnings.forEach(function (w) { console.warn(w); });
            this.book = files.book;
            this.preloadPage((fromAddress || this.book.startPage) - 1);
            this.toolbar = files.toolbar;
            this.toc = files.toc;
            this.language = this.chooseLanguage();
            await this.loadTexts(this.language);
        }

        // The picture of the page that opens starts loading at once, beside the viewer's texts,
        // instead of after them. A picture whose file depends on the shown size (a sharper one on
        // dense screens) waits for the layout; a protected page for its password.
        preloadPage(pageIndex) {
            const book = this.book;
            const index = Math.max(0, Math.min(book.pages.length - 1, pageIndex));
            const first = book.pages.length ? book.pages[index].elements[0] : null;
            const locked = book.password && index + 1 >= Math.max(1, book.passwordFrom);
            if (first && !locked && (first.kind === 'img' || first.kind === 'gif') && first.src && !first.hiRes &&
                !first.videoService && !/\.swf$/i.test(first.src)) {
                document.head.appendChild(el('link', '', { rel: 'preload', as: 'image', href: this.url(first.src) }));
            }
        }

        chooseLanguage() {
            const stored = sessionStorage.getItem('tovex-lang');
            const langs = this.book.langs;
            if (stored && langs.indexOf(stored) >= 0) {
                return stored;
            }
            const wanted = (navigator.language || 'en').slice(0, 2).toLowerCase();
            return langs.indexOf(wanted) >= 0 ? wanted : langs[0];
        }

        async loadTexts(code) {
            this.texts = Object.assign({}, TEXTS);
            const bytes = await fetchOptional(B.joinPath(this.base, this.book.langPath) + code + '/viewer.json');
            if (bytes) {
                try {
                    Object.assign(this.texts, JSON.parse(B.decodeText(bytes)));
                } catch (e) {
                    console.warn('viewer texts of ' + code + ': ' + e.message);
                }
            }
            document.documentElement.lang = code;
        }

        url(path) {
            return B.joinPath(this.base, path);
        }

        // ---------------------------------------------------------------- building

        build() {
            const book = this.book;
            this.spreadsDouble = B.buildSpreads(book.pages.length, true);
            this.spreadsSingle = B.buildSpreads(book.pages.length, false);
            this.host.textContent = '';
            this.pageNodes.forEach(function (node) { node.querySelectorAll('audio,video').forEach(function (m) { m.pause(); }); });
            this.pageNodes.clear();
            this.fit = null;
            this.host.classList.toggle('tv-rtl', !book.ltr);
            this.host.style.backgroundColor = book.bgColor;
            this.backdrop = el('div', 'tv-backdrop');
            const css = B.boxCss(book.background);
            if (css) {
                this.backdrop.style.background = book.background.kind === 'image' ? B.boxCss(Object.assign({}, book.background, { url: this.url(book.background.url) })) : css;
                this.backdrop.style.opacity = String(book.background.alpha);
            }
            this.host.appendChild(this.backdrop);

            this.stage = el('main', 'tv-stage', { role: 'region', 'aria-label': this.texts.book, tabindex: '0', 'aria-roledescription': 'book' });
            this.zoomLayer = el('div', 'tv-zoom');
            this.bookBox = el('div', 'tv-book');
            this.slots = { left: el('div', 'tv-slot tv-left'), right: el('div', 'tv-slot tv-right') };
            this.leaf = el('div', 'tv-leaf', { 'aria-hidden': 'true' });
            this.leafFront = el('div', 'tv-face tv-front');
            this.leafBack = el('div', 'tv-face tv-back');
            this.leafShade = el('div', 'tv-shade');
            this.leaf.append(this.leafFront, this.leafBack, this.leafShade);
            // The flat turn is cut to the book, as the curl is: seen in perspective, a card
            // standing up would reach above and below it.
            const leafBox = el('div', 'tv-leafbox');
            leafBox.appendChild(this.leaf);
            this.buildCurl();
            this.bookBox.append(this.slots.left, this.slots.right, leafBox, this.curl.layer);
            this.zoomLayer.appendChild(this.bookBox);
            this.stage.appendChild(this.zoomLayer);
            this.live = el('div', 'tv-live', { 'aria-live': 'polite' });
            this.host.append(this.stage, this.live);
            this.buildBar();
            this.panel = el('aside', 'tv-panel', { role: 'dialog', 'aria-modal': 'false', hidden: '' });
            this.host.appendChild(this.panel);
            this.toast = el('div', 'tv-toast', { role: 'status' });
            this.host.appendChild(this.toast);
            // The title and logo stand above the book but come after it in the tab order: the
            // book is the first stop.
            this.buildTop();
            this.bindStage();
            if (!this.globalBound) {
                this.bindGlobal();
                this.globalBound = true;
            }
            this.layout();
        }

        buildTop() {
            const tb = this.toolbar;
            const top = el('header', 'tv-top');
            if (tb.logo.visible && tb.logo.file) {
                const logo = el('img', 'tv-logo', { alt: '', src: this.url(tb.logo.file) });
                logo.style.maxWidth = tb.logo.width + 'px';
                logo.style.maxHeight = tb.logo.height + 'px';
                const safe = B.safeUrl(tb.logo.url);
                if (safe) {
                    const a = el('a', '', { href: safe, target: '_blank', rel: 'noopener' });
                    a.appendChild(logo);
                    top.appendChild(a);
                } else {
                    top.appendChild(logo);
                }
            }
            const titleText = this.book.title || tb.title.text;
            if (tb.title.visible && titleText) {
                const safe = B.safeUrl(tb.title.url);
                const title = el(safe ? 'a' : 'span', 'tv-title', safe ? { href: safe, target: '_blank', rel: 'noopener' } : null);
                title.textContent = titleText;
                Object.assign(title.style, {
                    color: tb.title.color, fontSize: tb.title.size + 'px', fontFamily: tb.title.font + ', sans-serif',
                    fontWeight: tb.title.bold ? 'bold' : 'normal', fontStyle: tb.title.italic ? 'italic' : 'normal',
                    textDecoration: tb.title.underline ? 'underline' : 'none'
                });
                top.appendChild(title);
                if (!document.title || /###/.test(document.title)) {
                    document.title = titleText;
                }
            }
            this.host.appendChild(top);
        }

        buildBar() {
            const tb = this.toolbar;
            const book = this.book;
            const bar = el('nav', 'tv-bar', { role: 'toolbar', 'aria-label': this.texts.book });
            this.buttons = {};
            const visible = book.visible || {};
            const offByData = {
                toc: !this.toc || !this.toc.length || visible.toc === false,
                bookmarks: !book.bookmarks.length || visible.bookmarks === false,
                music: !book.music, mute: !book.music,
                download: !book.download,
                search: visible.search === false,
                play: visible.play === false, stop: visible.play === false,
                thumbnail: !book.thumbPath && !book.pages.some(function (p) { return p.thumb; })
            };
            const groups = { left: el('div', 'tv-group'), middle: el('div', 'tv-group tv-nav'), right: el('div', 'tv-group') };
            const middle = ['firstpage', 'previous', 'play', 'stop', 'next', 'lastpage'];
            tb.buttons.forEach((b) => {
                if (!ICONS[b.name] || offByData[b.name]) {
                    return;
                }
                const button = el('button', 'tv-btn tv-btn-' + b.name, { type: 'button', title: this.texts[b.name], 'aria-label': this.texts[b.name] });
                button.appendChild(icon(b.name));
                button.hidden = !b.visible;
                button.dataset.wanted = b.visible ? '1' : '0';
                button.addEventListener('click', () => {
                    const inMenu = this.menu.contains(button);
                    this.command(b.name, button);
                    if (inMenu) {
                        this.setMenuOpen(false, this.menu.contains(document.activeElement) || document.activeElement === document.body);
                    }
                });
                this.buttons[b.name] = button;
                (middle.indexOf(b.name) >= 0 ? groups.middle : (b.name === 'zoomin' || b.name === 'zoomout' || /fullscreen/.test(b.name) ? groups.right : groups.left)).appendChild(button);
            });
            // Play and stop, full screen and its exit, music and mute are pairs: one shows at a time.
            if (this.buttons.play && this.buttons.stop && (this.buttons.play.dataset.wanted === '1' || this.buttons.stop.dataset.wanted === '1')) {
                this.buttons.play.dataset.wanted = this.buttons.stop.dataset.wanted = '1';
            }
            if (this.buttons.fullscreen && this.buttons.exitfullscreen && this.buttons.fullscreen.dataset.wanted === '1') {
                this.buttons.exitfullscreen.dataset.wanted = '1';
            }
            if (tb.pagenum.visible) {
                const box = el('span', 'tv-pagenum');
                this.pageInput = el('input', 'tv-pageinput', { type: 'text', inputmode: 'numeric', 'aria-label': this.texts.page, size: '4' });
                this.pageTotal = el('span', 'tv-pagetotal');
                this.pageTotal.textContent = ' / ' + book.pages.length;
                box.style.color = tb.pagenum.color;
                box.append(this.pageInput, this.pageTotal);
                this.pageInput.addEventListener('change', () => {
                    const n = parseInt(this.pageInput.value, 10);
                    if (n > 0) {
                        this.goToPage(n - 1);
                    }
                });
                const anchor = this.buttons.next || null;
                groups.middle.insertBefore(box, anchor);
            }
            if (tb.zoombar.visible && book.zoom.bar) {
                this.zoomSlider = el('input', 'tv-zoombar', { type: 'range', min: String(Math.min(1, book.zoom.min)), max: String(book.zoom.max), step: '0.1', value: '1', 'aria-label': this.texts.zoomin });
                this.zoomSlider.addEventListener('input', () => this.setZoom(Number(this.zoomSlider.value)));
                groups.right.appendChild(this.zoomSlider);
            }
            if (tb.searchbox.visible && !offByData.search) {
                const form = el('form', 'tv-searchbox', { role: 'search' });
                const input = el('input', '', { type: 'search', placeholder: this.texts.searchPlaceholder, 'aria-label': this.texts.search });
                form.appendChild(input);
                form.addEventListener('submit', (e) => {
                    e.preventDefault();
                    this.openPanel('search', input.value);
                });
                groups.right.insertBefore(form, groups.right.firstChild);
            }
            if (tb.language.visible && book.langs.length > 1) {
                const select = el('select', 'tv-lang', { 'aria-label': this.texts.language });
                book.langs.forEach((code) => {
                    const option = el('option', '', { value: code });
                    option.textContent = code.toUpperCase();
                    option.selected = code === this.language;
                    select.appendChild(option);
                });
                select.addEventListener('change', async () => {
                    sessionStorage.setItem('tovex-lang', select.value);
                    await this.loadTexts(select.value);
                    this.language = select.value;
                    const page = this.currentPages()[0] || 0;
                    this.build();
                    this.showPage(page);
                });
                groups.left.appendChild(select);
            }
            // The menu of a narrow bar: the controls used less often, behind one button.
            this.moreButton = el('button', 'tv-btn tv-btn-more', { type: 'button', title: this.texts.more, 'aria-label': this.texts.more,
                'aria-haspopup': 'true', 'aria-expanded': 'false', hidden: '' });
            this.moreButton.appendChild(icon('more'));
            this.moreButton.addEventListener('click', () => this.setMenuOpen(this.menu.hidden));
            groups.right.appendChild(this.moreButton);
            this.menu = el('div', 'tv-menu', { role: 'group', 'aria-label': this.texts.more, hidden: '' });
            this.barItems = [];
            [groups.left, groups.middle, groups.right].forEach((group) => {
                Array.from(group.children).forEach((node) => this.barItems.push({ node: node, group: group }));
            });
            this.narrowBar = false;
            bar.append(groups.left, groups.middle, groups.right, this.menu);
            this.bar = bar;
            this.host.appendChild(bar);
            this.updateButtons();
        }

        // Puts the controls used less often into the menu (narrow) or back into the bar (wide),
        // in their order.
        arrangeBar(narrow) {
            if (this.narrowBar === narrow) {
                return;
            }
            this.narrowBar = narrow;
            this.host.classList.toggle('tv-narrow', narrow);
            this.setMenuOpen(false, false);
            this.barItems.forEach((item) => {
                const keeps = BAR_KEEPS.some((c) => item.node.classList.contains(c));
                (narrow && !keeps ? this.menu : item.group).appendChild(item.node);
            });
            this.moreButton.hidden = !narrow || !Array.from(this.menu.children).some((n) => n.dataset.wanted !== '0');
        }

        // Opens or closes the menu of the narrow bar; a closing menu gives the focus back to its
        // button when `focusButton`.
        setMenuOpen(open, focusButton) {
            if (!this.menu || this.menu.hidden === !open) {
                return;
            }
            this.menu.hidden = !open;
            this.moreButton.setAttribute('aria-expanded', open ? 'true' : 'false');
            if (open) {
                const first = Array.from(this.menu.querySelectorAll('button,input,select')).find(canHoldFocus);
                if (first) {
                    first.focus();
                }
            } else if (focusButton) {
                this.moreButton.focus();
            }
        }

        updateButtons() {
            const b = this.buttons;
            const full = !!document.fullscreenElement;
            const pairs = [['play', 'stop', this.playing], ['fullscreen', 'exitfullscreen', full], ['music', 'mute', false]];
            pairs.forEach(function (pair) {
                const on = b[pair[0]];
                const off = b[pair[1]];
                if (on && off && on.dataset.wanted === '1' && off.dataset.wanted === '1') {
                    on.hidden = pair[2];
                    off.hidden = !pair[2];
                }
            });
            if (b.music) {
                b.music.setAttribute('aria-pressed', this.audio && !this.audio.paused ? 'true' : 'false');
            }
            this.keepFocus();
        }

        // The control that had the focus may have gone (hidden, disabled, or on a page turned
        // away): the focus then goes to a sensible control nearby instead of the document.
        keepFocus() {
            const last = this.lastFocus;
            const now = document.activeElement;
            if (!last || (now && now !== document.body && now !== last)) {
                return;
            }
            let heir = canHoldFocus(last) ? last : null;
            if (!heir) {
                const name = Object.keys(this.buttons || {}).find((n) => this.buttons[n] === last);
                heir = (FOCUS_HEIRS[name] || []).map((n) => this.buttons[n]).find(canHoldFocus) || null;
            }
            if (!heir && this.menu && this.menu.contains(last) && canHoldFocus(this.moreButton)) {
                heir = this.moreButton;
            }
            if (!heir && last.closest('.tv-panel') && canHoldFocus(this.panelOpener)) {
                heir = this.panelOpener;
            }
            heir = heir || this.stage;
            if (heir !== now) {
                heir.focus({ preventScroll: true });
            }
        }

        // ---------------------------------------------------------------- pages

        spreads() {
            return this.double ? this.spreadsDouble : this.spreadsSingle;
        }

        currentPages() {
            return this.spreads()[this.view] || [];
        }

        // The node of a page, built when first needed and kept while it is near.
        pageNode(index) {
            if (index === null || index === undefined || index < 0 || index >= this.book.pages.length) {
                return null;
            }
            let node = this.pageNodes.get(index);
            if (node) {
                return node;
            }
            const page = this.book.pages[index];
            node = el('div', 'tv-page', { role: 'group', 'aria-label': this.texts.page + ' ' + (index + 1) });
            node.style.backgroundColor = page.bgColor;
            const thumb = B.thumbOf(this.book, index);
            if (thumb) {
                node.style.backgroundImage = 'url("' + encodeURI(this.url(thumb)) + '")';
            }
            page.elements.forEach((element, i) => {
                const child = this.elementNode(element, i, index);
                if (child) {
                    node.appendChild(child);
                }
            });
            this.addTextLayer(node, index);
            // The document's own links lie over everything on the page, as they did in the document.
            (page.links || []).forEach((area) => {
                const child = el('div', 'tv-el tv-doclink');
                this.place(child, area, -1);
                this.makeLink(child, area.link, index);
                node.appendChild(child);
            });
            this.pageNodes.set(index, node);
            return node;
        }

        place(node, element, position) {
            placeElement(node, element, this.book.pageWidth, this.book.pageHeight, position);
        }

        elementNode(element, position, pageIndex) {
            let node;
            switch (element.kind) {
            case 'img':
            case 'gif':
                if (element.videoService) {
                    node = placeholderNode(this.texts.video);
                    if (B.isWebAddress(element.src) && element.link.type === 'none') {
                        element = Object.assign({}, element, { link: { type: 'url', url: element.src, target: '_blank' } });
                    }
                } else {
                    node = el('img', 'tv-el tv-img', { alt: '', draggable: 'false', decoding: 'async' });
                    this.setPicture(node, element, position === 0, pageIndex);
                }
                break;
            case 'txt':
                node = textNode(element);
                break;
            case 'area':
                node = areaNode(element);
                break;
            case 'snd': {
                node = el('button', 'tv-el tv-snd', { type: 'button', 'aria-label': this.texts.sound });
                node.appendChild(icon('music'));
                const audio = el('audio', '', { preload: 'none' });
                audio.src = this.url(element.src);
                audio.loop = element.loop;
                node.appendChild(audio);
                node.addEventListener('click', function (e) {
                    e.stopPropagation();
                    if (audio.paused) {
                        audio.play().catch(function () {});
                    } else {
                        audio.pause();
                    }
                });
                node.dataset.activeOnly = element.onlyWhenActive ? '1' : '0';
                break;
            }
            case 'vid': {
                node = el('video', 'tv-el tv-vid', { controls: '', preload: 'metadata', playsinline: '' });
                node.src = this.url(element.src);
                if (element.preview) {
                    node.poster = this.url(element.preview);
                }
                node.loop = element.loop;
                node.dataset.autoplay = element.autoplay ? '1' : '0';
                node.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
                // A format the browser cannot play says so on the page instead of staying black.
                node.addEventListener('error', () => {
                    const notice = el('div', 'tv-el tv-placeholder tv-novideo', { role: 'note' });
                    notice.style.cssText = node.style.cssText;
                    if (node.poster) {
                        notice.style.backgroundImage = 'url("' + node.poster + '")';
                    }
                    const text = el('span', '');
                    text.textContent = this.texts.videoUnplayable;
                    notice.appendChild(text);
                    if (node.parentNode) {
                        node.replaceWith(notice);
                    }
                }, { once: true });
                break;
            }
            default:
                return null;
            }
            this.place(node, element, position);
            stackElement(node, position);
            if (!element.mouseEnabled && element.link.type === 'none') {
                node.style.pointerEvents = 'none';
            }
            this.makeLink(node, element.link, pageIndex);
            return node;
        }

        makeLink(node, link, pageIndex) {
            if (!link || link.type === 'none' || !link.type) {
                return;
            }
            let action = null;
            let label = '';
            // A page address of this book in a web link (the mobile form of a page link) is a page
            // link: it turns in place.
            const bookPage = link.type === 'page' ? link.page : (link.type === 'url' ? B.internalPageOfUrl(link.url) : 0);
            if (bookPage > 0) {
                action = () => this.goToPage(bookPage - 1);
                label = this.texts.page + ' ' + bookPage;
            } else if (link.type === 'url') {
                const target = B.safeUrl(link.url);
                if (target) {
                    action = () => window.open(target, link.target === '_self' || link.target === 'self' ? '_self' : '_blank', 'noopener');
                    label = target;
                }
            } else if (link.type === 'email' && link.email) {
                action = () => { window.location.href = 'mailto:' + encodeURIComponent(link.email).replace(/%40/g, '@'); };
                label = link.email;
            }
            if (!action) {
                return;
            }
            node.classList.add('tv-link');
            node.setAttribute('role', 'link');
            node.setAttribute('tabindex', '0');
            node.setAttribute('aria-label', label);
            node.title = label;
            node.dataset.page = String(pageIndex);
            node.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
            node.addEventListener('click', function (e) {
                e.stopPropagation();
                action();
            });
            node.addEventListener('keydown', function (e) {
                if (e.key === 'Enter' || e.key === ' ') {
                    e.preventDefault();
                    e.stopPropagation();
                    action();
                }
            });
        }

        // The pages' texts (the search text) and their words' positions (words.json beside the
        // search text), read once; each page built afterwards carries its text, and the pages
        // already built get theirs.
        loadPageTexts() {
            if (!this.pageTextsLoading) {
                const search = this.url(this.book.searchIndex);
                this.pageTextsLoading = Promise.all([fetchOptional(search), fetchOptional(search.replace(/[^/]*$/, 'words.json'))])
                    .then(([bytes, words]) => {
                        this.searchTexts = bytes ? B.parseSearchText(bytes) : [];
                        this.pageWords = {};
                        try {
                            this.pageWords = words ? B.parsePageWords(words) : {};
                        } catch (e) {
                            console.warn('words.json: ' + e.message);
                        }
                        this.pageNodes.forEach((node, index) => this.addTextLayer(node, index));
                    });
            }
            return this.pageTextsLoading;
        }

        // The page's text over its picture, in the page's order, where screen readers read it
        // and readers select and copy it; the picture shows it, so the letters themselves are
        // transparent. A page whose words' positions are known has each word over its place on
        // the picture; any other page has its text filling the page's text area.
        addTextLayer(node, index) {
            if (node.querySelector('.tv-text')) {
                return;
            }
            const words = this.pageWords && this.pageWords[index + 1];
            if (words) {
                node.insertBefore(this.wordLayer(words), node.querySelector('.tv-doclink'));
                this.markHits(node, index);
                return;
            }
            const text = this.searchTexts && this.searchTexts[index];
            if (!text) {
                return;
            }
            const layer = el('div', 'tv-text');
            layer.textContent = text;
            const book = this.book;
            const area = book.pageWidth * 0.84 * book.pageHeight * 0.88;
            const em = Math.min(book.pageHeight / 20, Math.sqrt(area / (text.length * 0.62)));
            layer.style.fontSize = 'calc(var(--tv-page-w) * ' + (em / book.pageWidth).toFixed(5) + ')';
            const links = node.querySelector('.tv-doclink');
            node.insertBefore(layer, links);
        }

        // Each word at its box, in a font as tall as the box and stretched to the box's width, so
        // that selecting the text marks the words the picture shows. A blank after each word but
        // the last keeps the words apart when the text is copied or read.
        wordLayer(words) {
            const layer = el('div', 'tv-text tv-words');
            const book = this.book;
            words.forEach((word, i) => {
                const span = el('span', 'tv-word');
                span.textContent = i + 1 < words.length ? word.text + ' ' : word.text;
                const at = B.wordPlacement(word, book.pageWidth, book.pageHeight, textWidth(word.text));
                Object.assign(span.style, {
                    left: (at.left * 100) + '%',
                    top: (at.top * 100) + '%',
                    fontSize: 'calc(var(--tv-page-w) * ' + at.fontSize.toFixed(6) + ')',
                    transform: 'scaleX(' + at.scaleX.toFixed(4) + ')'
                });
                layer.appendChild(span);
            });
            return layer;
        }

        // Marks the hits of the last search on a page whose words' positions are known, under its text.
        markHits(node, index) {
            node.querySelectorAll('.tv-hit').forEach(function (hit) { hit.remove(); });
            const words = this.pageWords && this.pageWords[index + 1];
            if (!words || !this.searchQuery) {
                return;
            }
            const layer = node.querySelector('.tv-text');
            B.wordHits(words, this.searchQuery, textWidth).forEach((box) => {
                const hit = el('div', 'tv-hit', { 'aria-hidden': 'true' });
                this.place(hit, box, -1);
                node.insertBefore(hit, layer);
            });
        }

        // Sets a picture element's file. A page movie shows the picture inside it, or the
        // picture of the same name beside it; failing both, a plain placeholder.
        async setPicture(img, element, isPagePicture, pageIndex) {
            const src = element.hiRes && this.wantsHiRes() ? element.hiRes : element.src;
            if (!src) {
                return;
            }
            if (isPagePicture) {
                // The thumbnail only stands in until the page's own picture is there: kept behind
                // a page that does not fill its box, it would show around it.
                img.addEventListener('load', function () {
                    const page = img.closest('.tv-page');
                    if (page) {
                        page.style.backgroundImage = '';
                    }
                }, { once: true });
            }
            if (!/\.swf$/i.test(src)) {
                img.src = this.url(src);
                if (element.hiRes) {
                    img.dataset.hires = this.url(element.hiRes);
                }
                return;
            }
            const url = this.url(src);
            const cached = this.pictureCache.get(url);
            let resolved = cached ? cached.picture : undefined;
            if (resolved === undefined) {
                resolved = await pictureOfMovie(url);
                this.pictureCache.set(url, { picture: resolved, page: pageIndex });
            }
            if (resolved) {
                img.src = resolved;
            } else {
                const holder = placeholderNode(isPagePicture ? '' : this.texts.flash);
                holder.style.cssText = img.style.cssText;
                holder.title = this.texts.flash;
                if (img.parentNode) {
                    img.replaceWith(holder);
                }
            }
        }

        wantsHiRes() {
            const shown = (this.fit ? this.fit.pageWidth : 400) * (window.devicePixelRatio || 1) * this.zoom;
            return shown > 800;
        }

        // Drops page nodes far from the open view, with their pictures and the pictures taken out
        // of their movies, and starts building the next ones.
        trimPages() {
            const spreads = this.spreads();
            const keep = new Set();
            for (let s = this.view - KEEP_AROUND; s <= this.view + KEEP_AROUND; s++) {
                (spreads[s] || []).forEach(function (p) { keep.add(p); });
            }
            this.pageNodes.forEach((node, index) => {
                if (!keep.has(index)) {
                    node.querySelectorAll('audio,video').forEach(function (m) { m.pause(); });
                    // A picture let go of at once, not when the collector comes to its node. Its
                    // source is emptied, not removed: Chromium keeps an image outside the document
                    // whose source attribute was removed (with its page) alive for good.
                    node.querySelectorAll('img').forEach(function (img) { img.src = ''; });
                    node.style.backgroundImage = '';
                    node.remove();
                    this.pageNodes.delete(index);
                }
            });
            this.pictureCache.forEach((entry, url) => {
                if (!keep.has(entry.page)) {
                    if (entry.picture && entry.picture.startsWith('blob:')) {
                        URL.revokeObjectURL(entry.picture);
                    }
                    this.pictureCache.delete(url);
                }
            });
            // The pages around are built when the browser has time, one at a time, so that a turn
            // that just ended does not wait for them; a turn that needs one first builds it itself.
            cancelIdleWork(this.pendingBuild);
            const build = Array.from(keep).filter((p) => !this.pageNodes.has(p));
            const next = () => {
                this.pendingBuild = 0;
                if (build.length) {
                    this.pageNode(build.shift());
                    this.pendingBuild = idleWork(next);
                }
            };
            this.pendingBuild = idleWork(next);
        }

        // ---------------------------------------------------------------- layout

        layout() {
            this.arrangeBar(this.host.clientWidth < NARROW);
            const rect = this.stage.getBoundingClientRect();
            const book = this.book;
            const forceSingle = !!book.singlePage;
            const fit = B.fitBook(rect.width, rect.height, book.pageWidth, book.pageHeight, this.viewMargins(), forceSingle);
            const pages = this.fit ? this.currentPages() : [];
            const changed = !this.fit || fit.double !== this.double;
            this.fit = fit;
            this.double = fit.double;
            this.host.classList.toggle('tv-double', fit.double);
            this.bookBox.style.width = fit.width + 'px';
            this.bookBox.style.height = fit.height + 'px';
            this.bookBox.style.left = fit.left + 'px';
            this.bookBox.style.top = fit.top + 'px';
            this.bookBox.style.setProperty('--tv-scale', String(fit.scale));
            this.bookBox.style.setProperty('--tv-page-w', fit.pageWidth + 'px');
            if (changed && pages.length) {
                this.view = B.spreadOfPage(this.spreads(), pages[0]);
            }
            this.render();
        }

        viewMargins() {
            const narrow = this.stage.clientWidth < 600;
            return narrow ? { left: 4, right: 4, top: 8, bottom: 8 } : { left: 20, right: 20, top: 16, bottom: 16 };
        }

        // Shows the open view at rest: its pages in their slots, no leaf.
        render() {
            if (this.turn) {
                return;
            }
            const spreads = this.spreads();
            const spread = spreads[this.view] || [];
            const sides = B.sidesOf(spread, this.book.ltr, this.double, this.view === 0);
            this.leaf.style.display = 'none';
            this.leafFront.textContent = '';
            this.leafBack.textContent = '';
            this.curl.layer.style.display = 'none';
            this.curl.front.replaceChildren(this.curl.crease);
            this.curl.back.replaceChildren(this.curl.shine);
            if (this.double) {
                this.fillSlot(this.slots.left, sides.left);
                this.fillSlot(this.slots.right, sides.right);
            } else {
                this.fillSlot(this.slots.left, sides.single);
                this.fillSlot(this.slots.right, null);
            }
            this.centerCover(sides);
            this.trimPages();
            this.decodeNeighbours();
            this.afterMove();
            this.sharpen();
        }

        // The pictures of the views next to the open one are decoded ahead, so that a turn does
        // not show blank paper for the first frames while its pages' pictures are decoded.
        decodeNeighbours() {
            const spreads = this.spreads();
            [this.view - 1, this.view + 1].forEach((s) => (spreads[s] || []).forEach((p) => {
                const node = this.pageNodes.get(p);
                if (node) {
                    node.querySelectorAll('img[src]').forEach(function (img) { img.decode().catch(function () {}); });
                }
            }));
        }

        fillSlot(slot, pageIndex) {
            const node = this.pageNode(pageIndex);
            if (node) {
                if (slot.firstChild !== node || slot.childNodes.length !== 1) {
                    slot.replaceChildren(node);
                }
                slot.classList.toggle('tv-stiff', this.book.pages[pageIndex].stiff);
            } else {
                slot.replaceChildren();
            }
            slot.classList.toggle('tv-empty', !node);
        }

        // A closed book (cover alone) is moved by half a page so that it stands centred.
        centerCover(sides) {
            let shift = 0;
            if (this.double && this.book.centerCovers && this.fit) {
                if (sides.left === null && sides.right !== null) {
                    shift = -this.fit.pageWidth / 2;
                } else if (sides.right === null && sides.left !== null) {
                    shift = this.fit.pageWidth / 2;
                }
            }
            this.bookBox.style.transform = shift ? 'translateX(' + shift + 'px)' : '';
        }

        afterMove() {
            const pages = this.currentPages();
            const first = pages.length ? pages[0] + 1 : 0;
            const last = pages.length ? pages[pages.length - 1] + 1 : 0;
            const label = first === last ? String(first) : first + '-' + last;
            if (this.pageInput) {
                this.pageInput.value = label;
            }
            this.live.textContent = this.texts.page + ' ' + label + ' ' + this.texts.pageOf + ' ' + this.book.pages.length;
            const address = B.addressOfPage(first);
            if (first && location.hash !== address) {
                history.replaceState(null, '', address);
            }
            const atStart = this.view <= 0;
            const atEnd = this.view >= this.spreads().length - 1;
            ['firstpage', 'previous'].forEach((n) => { if (this.buttons[n]) { this.buttons[n].disabled = atStart; } });
            ['lastpage', 'next'].forEach((n) => { if (this.buttons[n]) { this.buttons[n].disabled = atEnd; } });
            this.keepFocus();
            this.activateMedia();
            if (this.playing) {
                this.scheduleSlide();
            }
        }

        // Media of the visible pages start (videos set to play by themselves, muted as
        // browsers require); media of pages out of view stop.
        activateMedia() {
            const visible = new Set(this.currentPages());
            this.pageNodes.forEach(function (node, index) {
                const shown = visible.has(index);
                node.querySelectorAll('video').forEach(function (v) {
                    if (shown && v.dataset.autoplay === '1') {
                        v.muted = true;
                        v.play().catch(function () {});
                    } else if (!shown) {
                        v.pause();
                    }
                });
                if (!shown) {
                    node.querySelectorAll('.tv-snd audio').forEach(function (a) { a.pause(); });
                }
            });
        }

        // ---------------------------------------------------------------- moving

        showPage(pageIndex) {
            const index = Math.max(0, Math.min(this.book.pages.length - 1, pageIndex));
            if (!this.mayShow(index)) {
                return;
            }
            this.view = B.spreadOfPage(this.spreads(), index);
            this.render();
        }

        goToPage(pageIndex) {
            const target = B.spreadOfPage(this.spreads(), Math.max(0, Math.min(this.book.pages.length - 1, pageIndex)));
            this.goToView(target);
        }

        goToView(target) {
            const spreads = this.spreads();
            const to = Math.max(0, Math.min(spreads.length - 1, target));
            if (this.turn) {
                this.finishTurn(true);
            }
            if (to === this.view) {
                return;
            }
            if (!this.mayShow(spreads[to][0])) {
                return;
            }
            const forward = to > this.view;
            const turning = this.turningPage(forward, to);
            const duration = B.turnDuration(this.book.turnSpeed);
            if (turning !== null && !this.book.pages[turning].turningEnabled || this.zoom !== 1 || !duration ||
                matchMedia('(prefers-reduced-motion: reduce)').matches) {
                this.view = to;
                this.render();
                return;
            }
            this.beginTurn(to);
            this.animateTurn(1, duration);
        }

        turningPage(forward, to) {
            const from = B.sidesOf(this.currentPages(), this.book.ltr, this.double, this.view === 0);
            if (!this.double) {
                return forward ? from.single : B.sidesOf(this.spreads()[to], this.book.ltr, false, false).single;
            }
            const fs = this.book.ltr ? 'right' : 'left';
            const bs = this.book.ltr ? 'left' : 'right';
            return forward ? from[fs] : from[bs];
        }

        // Sets up the turning page for a move to view `to`; progress 0 shows the old view. A page
        // curls, taken by its bottom corner or, with fromTop, its top one; a stiff page (a hard
        // cover) turns flat as a card on its hinge.
        beginTurn(to, fromTop) {
            const ltr = this.book.ltr;
            const spreads = this.spreads();
            const forward = to > this.view;
            const from = B.sidesOf(spreads[this.view], ltr, this.double, this.view === 0);
            const dest = B.sidesOf(spreads[to], ltr, this.double, to === 0);
            const turn = { to: to, forward: forward, progress: 0, curl: null };
            let leafSide;
            if (this.double) {
                const fs = ltr ? 'right' : 'left';
                const bs = ltr ? 'left' : 'right';
                leafSide = forward ? fs : bs;
                const stays = forward ? bs : fs;
                turn.front = from[leafSide];
                turn.back = dest[stays];
                this.fillSlot(this.slots[leafSide], dest[leafSide]);
                this.fillSlot(this.slots[stays], from[stays]);
                turn.hinge = leafSide === 'right' ? 'left' : 'right';
                turn.reverse = false;
            } else {
                leafSide = 'left';
                turn.hinge = ltr ? 'left' : 'right';
                if (forward) {
                    turn.front = from.single;
                    this.fillSlot(this.slots.left, dest.single);
                    turn.reverse = false;
                } else {
                    turn.front = dest.single;
                    turn.reverse = true;
                }
                turn.back = null;
            }
            const frontNode = this.pageNode(turn.front);
            const backNode = this.pageNode(turn.back);
            const stiff = [turn.front, turn.back].some((p) => p !== null && p !== undefined && this.book.pages[p].stiff);
            if (stiff) {
                showSides(this.leafFront, this.leafBack, frontNode, backNode);
                this.leaf.classList.toggle('tv-stiff', stiff);
                this.leaf.classList.toggle('tv-hinge-left', turn.hinge === 'left');
                this.leaf.classList.toggle('tv-hinge-right', turn.hinge === 'right');
                this.leaf.style.left = leafSide === 'right' ? this.fit.pageWidth + 'px' : '0px';
                this.leaf.style.width = this.fit.pageWidth + 'px';
                this.leaf.style.display = 'block';
                this.leafBack.style.visibility = backNode ? 'visible' : 'hidden';
            } else {
                this.startCurl(turn, frontNode, backNode, !!fromTop);
            }
            this.centerCover(this.double ? (forward ? dest : from) : {});
            cancelIdleWork(this.pendingWords);
            this.pendingWords = 0;
            this.bookBox.classList.add('tv-turning');
            this.turn = turn;
            this.setTurnProgress(0);
        }

        buildCurl() {
            const part = (className) => el('div', className);
            const curl = {
                layer: part('tv-curl'), below: part('tv-curl-below'), drop: part('tv-curl-strip tv-curl-drop'),
                clip: part('tv-curl-clip'), flat: part('tv-curl-flat'), front: part('tv-curl-front'),
                crease: part('tv-curl-strip tv-curl-crease'), back: part('tv-curl-back'), shine: part('tv-curl-strip tv-curl-shine')
            };
            curl.layer.setAttribute('aria-hidden', 'true');
            curl.below.appendChild(curl.drop);
            curl.front.appendChild(curl.crease);
            curl.back.appendChild(curl.shine);
            curl.flat.append(curl.front, curl.back);
            curl.clip.appendChild(curl.flat);
            curl.layer.append(curl.below, curl.clip);
            this.curl = curl;
        }

        // Puts the pages of a curling turn into the curl layer: the turning page's front, the page
        // on its back (plain paper when it has none) and, under them, the page it uncovers, which
        // stays in its slot.
        startCurl(turn, frontNode, backNode, fromTop) {
            const curl = this.curl;
            const w = this.fit.pageWidth;
            const h = this.fit.pageHeight;
            turn.curl = {
                width: w, height: h, fromTop: fromTop, mirrored: turn.hinge === 'right',
                hingeX: this.double || turn.hinge === 'right' ? w : 0, point: { x: w, y: fromTop ? 0 : h }
            };
            const layout = B.curlLayout(turn.curl);
            showSides(curl.front, curl.back, frontNode, backNode);
            curl.front.appendChild(curl.crease);
            curl.back.appendChild(curl.shine);
            [curl.front, curl.below, curl.back].forEach(function (box) {
                box.style.width = w + 'px';
                box.style.height = h + 'px';
            });
            curl.front.style.left = layout.frontLeft + 'px';
            curl.below.style.left = layout.frontLeft + 'px';
            curl.clip.style.width = layout.size + 'px';
            curl.clip.style.height = layout.size + 'px';
            [curl.crease, curl.drop, curl.shine].forEach(function (strip) { strip.style.height = layout.size + 'px'; });
            curl.layer.classList.toggle('tv-hinge-left', turn.hinge === 'left');
            curl.layer.classList.toggle('tv-hinge-right', turn.hinge === 'right');
            curl.layer.style.display = 'block';
        }

        // Lays the curling page out with its corner at point (page coordinates, hinge at x = 0).
        setCurlPoint(point) {
            const turn = this.turn;
            const geometry = turn.curl;
            geometry.point = B.constrainCurl(geometry.width, geometry.height, geometry.fromTop, point);
            const travelled = B.curlProgress(geometry.width, geometry.point);
            turn.progress = turn.reverse ? 1 - travelled : travelled;
            const layout = B.curlLayout(geometry);
            const curl = this.curl;
            const css = (m) => 'matrix(' + m.map((v) => v.toFixed(4)).join(',') + ')';
            curl.clip.style.transform = css(layout.clip);
            curl.flat.style.transform = css(layout.flat);
            curl.back.style.transform = css(layout.back);
            curl.crease.style.transform = css(layout.crease);
            curl.drop.style.transform = css(layout.drop);
            curl.shine.style.transform = css(layout.shine);
            const shade = layout.shade.toFixed(3);
            curl.crease.style.opacity = shade;
            curl.drop.style.opacity = shade;
            curl.shine.style.opacity = shade;
        }

        // Where the curling page's corner is at the given progress of a turn by click or key.
        curlPointAt(progress) {
            const turn = this.turn;
            const g = turn.curl;
            return B.curlPathPoint(g.width, g.height, g.fromTop, turn.reverse ? 1 - progress : progress);
        }

        setTurnProgress(p) {
            const turn = this.turn;
            if (turn.curl) {
                this.setCurlPoint(this.curlPointAt(p));
                turn.progress = p;
                return;
            }
            turn.progress = p;
            const sign = turn.hinge === 'left' ? -1 : 1;
            const angle = sign * 180 * (turn.reverse ? 1 - p : p);
            this.leaf.style.transform = 'rotateY(' + angle.toFixed(2) + 'deg)';
            const fold = Math.sin(Math.PI * Math.abs(angle) / 180);
            this.leafShade.style.opacity = (fold * (this.leaf.classList.contains('tv-stiff') ? 0.25 : 0.55)).toFixed(3);
            if (!this.double) {
                this.leaf.style.opacity = String(1 - Math.max(0, (Math.abs(angle) - 90) / 90));
            }
        }

        // Runs the turning page to progress `target` (1 completes the move, 0 takes it back);
        // frames are requested only while the page moves. A page let go of after a drag goes
        // straight from where the pointer left its corner.
        animateTurn(target, duration) {
            const turn = this.turn;
            const start = turn.progress;
            const started = performance.now();
            const total = Math.max(80, duration * Math.abs(target - start));
            const from = turn.curl && turn.dragged ? turn.curl.point : null;
            const to = from ? this.curlPointAt(target) : null;
            this.leaf.style.willChange = 'transform';
            const step = (now) => {
                if (this.turn !== turn) {
                    return;
                }
                const t = Math.min(1, (now - started) / total);
                const eased = t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
                if (from) {
                    this.setCurlPoint({ x: from.x + (to.x - from.x) * eased, y: from.y + (to.y - from.y) * eased });
                } else {
                    this.setTurnProgress(start + (target - start) * eased);
                }
                if (t < 1) {
                    turn.frame = requestAnimationFrame(step);
                } else {
                    this.finishTurn(target === 1);
                }
            };
            turn.frame = requestAnimationFrame(step);
        }

        finishTurn(completed) {
            const turn = this.turn;
            if (!turn) {
                return;
            }
            cancelAnimationFrame(turn.frame);
            this.turn = null;
            // The words come back when the browser has time: laying them out at once would hold
            // up the turn's last frame, and a reader turning on at once does not need them.
            cancelIdleWork(this.pendingWords);
            this.pendingWords = idleWork(() => {
                this.pendingWords = 0;
                this.bookBox.classList.remove('tv-turning');
            });
            this.leaf.style.willChange = '';
            this.leaf.style.opacity = '';
            if (completed) {
                this.view = turn.to;
            }
            this.render();
        }

        next() {
            this.goToView(this.view + 1);
        }

        previous() {
            this.goToView(this.view - 1);
        }

        // ---------------------------------------------------------------- password

        mayShow(pageIndex) {
            const book = this.book;
            if (!book.password || this.unlocked || pageIndex + 1 < Math.max(1, book.passwordFrom)) {
                return true;
            }
            if (sessionStorage.getItem('tovex-pw-' + book.uid) === '1') {
                this.unlocked = true;
                return true;
            }
            this.askPassword(pageIndex);
            return false;
        }

        askPassword(pageIndex) {
            const form = el('form', 'tv-password', { role: 'dialog', 'aria-modal': 'true' });
            const label = el('label');
            label.textContent = this.texts.password;
            const input = el('input', '', { type: 'password' });
            label.appendChild(input);
            const ok = el('button', 'tv-textbtn', { type: 'submit' });
            ok.textContent = this.texts.ok;
            const close = el('button', 'tv-textbtn', { type: 'button' });
            close.textContent = this.texts.close;
            const note = el('p', 'tv-note', { role: 'alert' });
            form.append(label, ok, close, note);
            close.addEventListener('click', function () { form.remove(); });
            form.addEventListener('submit', (e) => {
                e.preventDefault();
                if (input.value === this.book.password) {
                    this.unlocked = true;
                    sessionStorage.setItem('tovex-pw-' + this.book.uid, '1');
                    form.remove();
                    this.goToPage(pageIndex);
                } else {
                    note.textContent = this.texts.wrongPassword;
                }
            });
            this.host.appendChild(form);
            input.focus();
        }

        // ---------------------------------------------------------------- commands

        command(name, button) {
            switch (name) {
            case 'firstpage': this.goToView(0); break;
            case 'previous': this.previous(); break;
            case 'next': this.next(); break;
            case 'lastpage': this.goToView(this.spreads().length - 1); break;
            case 'play': this.setPlaying(true); break;
            case 'stop': this.setPlaying(false); break;
            case 'zoomin': this.setZoom(B.nextZoom(this.zoom, 1, this.book.zoom)); break;
            case 'zoomout': this.setZoom(B.nextZoom(this.zoom, -1, this.book.zoom)); break;
            case 'fullscreen':
            case 'exitfullscreen': this.toggleFullscreen(); break;
            case 'music':
            case 'mute': this.toggleMusic(); break;
            case 'toc':
            case 'thumbnail':
            case 'bookmarks':
            case 'search': this.openPanel(name, '', button && this.menu.contains(button) ? this.moreButton : button); break;
            case 'print': this.print(); break;
            case 'download': window.open(this.url(this.book.download), '_blank', 'noopener'); break;
            case 'share': this.share(); break;
            default: break;
            }
        }

        setPlaying(on) {
            this.playing = on;
            clearTimeout(this.slideTimer);
            if (on) {
                this.scheduleSlide();
            }
            this.updateButtons();
        }

        scheduleSlide() {
            clearTimeout(this.slideTimer);
            this.slideTimer = setTimeout(() => {
                if (!this.playing) {
                    return;
                }
                if (this.view >= this.spreads().length - 1) {
                    if (this.book.slideRepeat) {
                        this.goToView(0);
                    } else {
                        this.setPlaying(false);
                    }
                } else {
                    this.next();
                }
            }, this.book.slideDelay * 1000);
        }

        setZoom(level) {
            const z = Math.min(this.book.zoom.max, Math.max(Math.min(1, this.book.zoom.min), level));
            if (this.turn) {
                this.finishTurn(true);
            }
            this.zoom = z;
            if (z === 1) {
                this.pan = { x: 0, y: 0 };
            }
            this.applyZoom();
            if (this.zoomSlider) {
                this.zoomSlider.value = String(z);
            }
            this.host.classList.toggle('tv-zoomed', z > 1);
            // Sharper pictures for the visible pages while zoomed in.
            if (z > 1) {
                this.currentPages().forEach((p) => {
                    const node = this.pageNodes.get(p);
                    if (node) {
                        node.querySelectorAll('img[data-hires]').forEach(function (img) { img.src = img.dataset.hires; });
                    }
                });
            }
        }

        applyZoom() {
            this.zoomLayer.style.transform = this.zoom === 1 ? '' : 'translate(' + this.pan.x + 'px,' + this.pan.y + 'px) scale(' + this.zoom + ')';
            this.sharpen();
        }

        // ---------------------------------------------------------------- sharp zoom
        // Each shown page converted from a document whose picture has fewer pixels than the screen
        // shows of it (zoomed in, or on a large dense screen) gets, over its picture, the part of the
        // page in view drawn from the document (ZOOM_DESCRIPTION names it) at one picture pixel per
        // screen pixel. Nothing of it loads before a page needs it; once none does, it goes.

        sharpen() {
            // From disk the browser lets the library neither read the document nor start its worker.
            if (location.protocol === 'file:' || !this.currentPages().some((p) => this.lacksPixels(p))) {
                this.dropSharp();
                return;
            }
            if (!this.zoomPages) {
                this.zoomPages = fetchOptional(this.url(ZOOM_DESCRIPTION)).then(function (bytes) {
                    return bytes ? JSON.parse(B.decodeText(bytes)) : null;
                }).catch(function (e) {
                    console.warn(ZOOM_DESCRIPTION + ': ' + e.message);
                    return null;
                });
            }
            // Once per frame however often panning asks.
            if (!this.sharpPending) {
                this.sharpPending = true;
                this.zoomPages.then((zoom) => requestAnimationFrame(() => {
                    this.sharpPending = false;
                    if (zoom && zoom.pages && !this.turn) {
                        const shown = this.currentPages();
                        this.pageNodes.forEach((node, p) => {
                            if (shown.indexOf(p) < 0) {
                                this.dropSharp(node);
                            }
                        });
                        shown.forEach((p) => this.drawSharp(zoom.pages[String(p + 1)], p));
                    }
                }));
            }
        }

        // The document at path (relative to the book), read once; the library is loaded with it.
        pdfDocument(path) {
            this.pdfDocuments = this.pdfDocuments || new Map();
            if (!this.pdfDocuments.has(path)) {
                this.pdfDocuments.set(path, (async () => {
                    if (!window.pdfjsLib) {
                        await loadScript(this.url(PDF_LIBRARY));
                        window.pdfjsLib.GlobalWorkerOptions.workerSrc = new URL(this.url(PDF_WORKER), location.href).href;
                    }
                    const data = await fetchOptional(this.url(path));
                    if (!data) {
                        throw new Error(path + ' cannot be read');
                    }
                    return window.pdfjsLib.getDocument({ data: data, isEvalSupported: false }).promise;
                })());
            }
            return this.pdfDocuments.get(path);
        }

        // The page's own picture: element 0, the lowest of the page.
        pagePicture(pageIndex) {
            const node = this.pageNodes.get(pageIndex);
            return node && Array.from(node.children).find(function (c) { return c.matches('img.tv-img') && c.style.zIndex === '1'; });
        }

        // Whether a shown page converted from a document (its picture a page movie's) has fewer
        // picture pixels than the screen shows of it; asked again once a picture still loading is there.
        lacksPixels(pageIndex) {
            const first = this.book.pages[pageIndex] && this.book.pages[pageIndex].elements[0];
            const picture = first && /\.swf$/i.test(first.src || '') && this.pagePicture(pageIndex);
            if (!picture) {
                return false;
            }
            if (!picture.complete || !picture.naturalWidth) {
                picture.addEventListener('load', () => this.sharpen(), { once: true });
                return false;
            }
            return picture.naturalWidth < picture.getBoundingClientRect().width * (window.devicePixelRatio || 1);
        }

        // Draws the part in view of a shown page from its document, when its picture has fewer pixels
        // than the screen shows; the part drawn before stays until the new one is there.
        async drawSharp(entry, pageIndex) {
            const node = this.pageNodes.get(pageIndex);
            const picture = this.pagePicture(pageIndex);
            if (!entry || !picture) {
                return;
            }
            const ratio = window.devicePixelRatio || 1;
            const shown = picture.getBoundingClientRect();
            const view = this.stage.getBoundingClientRect();
            const part = {
                left: Math.max(view.left, shown.left), right: Math.min(view.right, shown.right),
                top: Math.max(view.top, shown.top), bottom: Math.min(view.bottom, shown.bottom)
            };
            if (!shown.width || part.right <= part.left || part.bottom <= part.top ||
                (part.right - part.left) * (part.bottom - part.top) * ratio * ratio > SHARP_LARGEST) {
                return;
            }
            if (!this.lacksPixels(pageIndex)) {
                this.dropSharp(node);
                return;
            }
            const key = [shown.left, shown.top, shown.width, shown.height, part.left, part.top, part.right, part.bottom, ratio]
                .map(Math.round).join(',');
            if (node.dataset.sharp === key) {
                return;
            }
            node.dataset.sharp = key;
            let page = null;
            try {
                page = await (await this.pdfDocument(entry.document)).getPage(entry.page);
            } catch (e) {
                console.warn(entry.document + ': ' + e.message);
                return;
            }
            if (node.dataset.sharp !== key || !node.isConnected) {
                return;
            }
            // The page at the size it is shown, stretched as its picture is; only the part in view.
            const whole = page.getViewport({ scale: 1 });
            const scale = shown.width * ratio / whole.width;
            const canvas = el('canvas');
            canvas.width = Math.ceil((part.right - part.left) * ratio);
            canvas.height = Math.ceil((part.bottom - part.top) * ratio);
            Object.assign(canvas.style, {
                left: ((part.left - shown.left) / shown.width * 100) + '%',
                top: ((part.top - shown.top) / shown.height * 100) + '%',
                width: (canvas.width / ratio / shown.width * 100) + '%',
                height: (canvas.height / ratio / shown.height * 100) + '%'
            });
            if (node.sharpTask) {
                node.sharpTask.cancel();
            }
            const task = page.render({
                canvasContext: canvas.getContext('2d'),
                viewport: page.getViewport({ scale: scale }),
                transform: [1, 0, 0, shown.height * ratio / (whole.height * scale),
                    -(part.left - shown.left) * ratio, -(part.top - shown.top) * ratio]
            });
            node.sharpTask = task;
            try {
                await task.promise;
            } catch (e) {
                return; // given up for a newer view
            }
            if (node.dataset.sharp !== key || !node.isConnected) {
                return;
            }
            let layer = node.querySelector('.tv-sharp');
            if (!layer) {
                layer = el('div', 'tv-el tv-sharp', { 'aria-hidden': 'true' });
                ['left', 'top', 'width', 'height', 'transform', 'zIndex'].forEach(function (key) { layer.style[key] = picture.style[key]; });
                picture.after(layer);
            }
            layer.querySelectorAll('canvas').forEach(function (old) { old.width = old.height = 0; });
            layer.replaceChildren(canvas);
        }

        // Lets go of the drawn parts of one page node, or of every page.
        dropSharp(only) {
            (only ? [only] : Array.from(this.pageNodes.values())).forEach(function (node) {
                if (node.sharpTask) {
                    node.sharpTask.cancel();
                    node.sharpTask = null;
                }
                delete node.dataset.sharp;
                node.querySelectorAll('.tv-sharp').forEach(function (layer) {
                    layer.querySelectorAll('canvas').forEach(function (canvas) { canvas.width = canvas.height = 0; });
                    layer.remove();
                });
            });
        }

        toggleFullscreen() {
            if (document.fullscreenElement) {
                document.exitFullscreen().catch(function () {});
            } else if (this.host.requestFullscreen) {
                this.host.requestFullscreen().catch(function () {});
            }
        }

        startMusic() {
            if (!this.book.music) {
                return;
            }
            this.audio = el('audio', '', { loop: '', preload: 'auto' });
            this.audio.src = this.url(this.book.music);
            this.musicWanted = true;
            const tryPlay = () => {
                if (this.musicWanted && this.audio.paused) {
                    this.audio.play().then(() => this.updateButtons()).catch(function () {});
                }
            };
            tryPlay();
            // Browsers let sound start only after the reader has touched the page.
            const once = () => {
                tryPlay();
                window.removeEventListener('pointerdown', once);
                window.removeEventListener('keydown', once);
            };
            window.addEventListener('pointerdown', once);
            window.addEventListener('keydown', once);
        }

        toggleMusic() {
            if (!this.audio) {
                return;
            }
            this.musicWanted = this.audio.paused;
            if (this.musicWanted) {
                this.audio.play().catch(function () {});
            } else {
                this.audio.pause();
            }
            this.audio.onplay = this.audio.onpause = () => this.updateButtons();
            this.updateButtons();
        }

        print() {
            const holder = el('div', 'tv-print');
            this.currentPages().forEach((p) => {
                const node = this.pageNode(p);
                const picture = node && node.querySelector('img');
                const page = this.book.pages[p];
                const src = page.print && !/\.swf$/i.test(page.print) ? this.url(page.print) : (picture ? picture.src : '');
                if (src) {
                    holder.appendChild(el('img', '', { src: src, alt: this.texts.page + ' ' + (p + 1) }));
                }
            });
            document.body.appendChild(holder);
            const done = function () {
                holder.remove();
                window.removeEventListener('afterprint', done);
            };
            window.addEventListener('afterprint', done);
            window.print();
        }

        share() {
            const address = location.href;
            if (navigator.share) {
                navigator.share({ title: this.book.title || document.title, url: address }).catch(function () {});
            } else if (navigator.clipboard) {
                navigator.clipboard.writeText(address).then(() => this.say(this.texts.copied)).catch(function () {});
            }
        }

        say(text) {
            this.toast.textContent = text;
            this.toast.classList.add('tv-show');
            clearTimeout(this.toastTimer);
            this.toastTimer = setTimeout(() => this.toast.classList.remove('tv-show'), 2500);
        }

        // ---------------------------------------------------------------- panels

        openPanel(kind, query, opener) {
            const panel = this.panel;
            if (!panel.hidden && panel.dataset.kind === kind && !query) {
                this.closePanel();
                return;
            }
            panel.textContent = '';
            panel.dataset.kind = kind;
            panel.setAttribute('aria-label', this.texts[kind]);
            const head = el('div', 'tv-panel-head');
            const title = el('h2');
            title.textContent = this.texts[kind];
            const close = el('button', 'tv-btn', { type: 'button', 'aria-label': this.texts.close, title: this.texts.close });
            close.appendChild(icon('close'));
            close.addEventListener('click', () => this.closePanel());
            head.append(title, close);
            const body = el('div', 'tv-panel-body');
            panel.append(head, body);
            this.panelOpener = opener || null;
            if (kind === 'toc') {
                body.appendChild(this.tocList(this.toc || []));
            } else if (kind === 'bookmarks') {
                const list = el('ul', 'tv-list');
                this.book.bookmarks.forEach((b) => {
                    list.appendChild(this.pageItem(b.title || this.texts.page + ' ' + b.page, b.page, b.color));
                });
                body.appendChild(list);
            } else if (kind === 'thumbnail') {
                body.appendChild(this.thumbGrid());
            } else if (kind === 'search') {
                this.searchForm(body, query || '');
            }
            panel.hidden = false;
            const focusable = body.querySelector('[aria-current]') || body.querySelector('input,a,button,[tabindex="0"]') || close;
            focusable.focus();
        }

        closePanel() {
            this.panel.hidden = true;
            this.panel.textContent = '';
            (canHoldFocus(this.panelOpener) ? this.panelOpener : this.stage).focus();
        }

        pageItem(text, page, color) {
            const li = el('li');
            const a = el('a', 'tv-item', { href: B.addressOfPage(page) });
            a.textContent = text;
            if (color) {
                a.style.borderLeftColor = color;
            }
            if (page > 0) {
                const num = el('span', 'tv-item-page');
                num.textContent = String(page);
                a.appendChild(num);
            }
            a.addEventListener('click', (e) => {
                e.preventDefault();
                if (page > 0) {
                    this.goToPage(page - 1);
                    if (this.stage.clientWidth < 700) {
                        this.closePanel();
                    }
                }
            });
            li.appendChild(a);
            return li;
        }

        tocList(entries) {
            const list = el('ul', 'tv-list', { role: 'tree' });
            entries.forEach((entry) => {
                const li = this.pageItem(entry.title, entry.page);
                if (entry.children.length) {
                    li.appendChild(this.tocList(entry.children));
                }
                list.appendChild(li);
            });
            return list;
        }

        thumbGrid() {
            const grid = el('div', 'tv-thumbs');
            const current = new Set(this.currentPages());
            this.book.pages.forEach((page, i) => {
                const a = el('a', 'tv-thumb', { href: B.addressOfPage(i + 1), 'aria-label': this.texts.page + ' ' + (i + 1) });
                const img = el('img', '', { loading: 'lazy', alt: '', src: this.url(B.thumbOf(this.book, i)) });
                // Of the page's shape before it loads, so that the grid does not move under the
                // thumbnail of the open page.
                img.style.aspectRatio = this.book.pageWidth + '/' + this.book.pageHeight;
                const num = el('span');
                num.textContent = String(i + 1);
                a.append(img, num);
                if (current.has(i)) {
                    a.setAttribute('aria-current', 'page');
                }
                a.addEventListener('click', (e) => {
                    e.preventDefault();
                    this.goToPage(i);
                });
                grid.appendChild(a);
            });
            return grid;
        }

        async searchForm(body, query) {
            const form = el('form', 'tv-searchform', { role: 'search' });
            const input = el('input', '', { type: 'search', 'aria-label': this.texts.search, placeholder: this.texts.searchPlaceholder });
            input.value = query;
            const results = el('ul', 'tv-list', { 'aria-live': 'polite' });
            form.appendChild(input);
            body.append(form, results);
            const run = async () => {
                await this.loadPageTexts();
                results.textContent = '';
                this.searchQuery = input.value;
                this.pageNodes.forEach((node, index) => this.markHits(node, index));
                const hits = B.searchPages(this.searchTexts, input.value);
                hits.forEach((hit) => results.appendChild(this.pageItem(hit.snippet, hit.page)));
                if (!hits.length && input.value.trim()) {
                    const li = el('li', 'tv-note');
                    li.textContent = this.texts.noResults;
                    results.appendChild(li);
                }
            };
            form.addEventListener('submit', (e) => {
                e.preventDefault();
                run();
            });
            if (query) {
                await run();
            }
        }

        // ---------------------------------------------------------------- events

        // Turning by drag, swipe and click, panning while zoomed, wheel and double-click zoom.
        bindStage() {
            const stage = this.stage;
            let drag = null;
            stage.addEventListener('pointerdown', (e) => {
                // Links, sounds and videos on the pages keep their own clicks.
                if (e.button !== 0 || this.turn || e.target.closest('.tv-link, .tv-snd, .tv-vid, button, a, input')) {
                    return;
                }
                // A mouse on the middle of a page's text selects it; the outer parts still turn.
                if (e.pointerType === 'mouse' && e.target.closest('.tv-text') && this.zoom === 1) {
                    const rect = this.bookBox.getBoundingClientRect();
                    const x = (e.clientX - rect.left) / rect.width;
                    const edge = this.double ? 0.2 : 0.35;
                    if (x > edge && x < 1 - edge) {
                        return;
                    }
                }
                drag = { x: e.clientX, y: e.clientY, started: false, panX: this.pan.x, panY: this.pan.y, t: performance.now() };
                stage.setPointerCapture(e.pointerId);
            });
            stage.addEventListener('pointermove', (e) => {
                if (!drag) {
                    return;
                }
                const dx = e.clientX - drag.x;
                const dy = e.clientY - drag.y;
                if (this.zoom > 1) {
                    this.pan = { x: drag.panX + dx, y: drag.panY + dy };
                    this.applyZoom();
                    drag.started = true;
                    return;
                }
                if (!drag.started) {
                    if (Math.abs(dx) < 10 || Math.abs(dx) < Math.abs(dy)) {
                        return;
                    }
                    const forward = (dx < 0) === this.book.ltr;
                    const to = this.view + (forward ? 1 : -1);
                    if (to < 0 || to >= this.spreads().length || !this.mayShow(this.spreads()[to][0])) {
                        drag = null;
                        return;
                    }
                    const turning = this.turningPage(forward, to);
                    if (turning !== null && turning !== undefined && !this.book.pages[turning].turningEnabled) {
                        drag = null;
                        return;
                    }
                    const book = this.bookBox.getBoundingClientRect();
                    this.beginTurn(to, drag.y - book.top < book.height / 2);
                    drag.started = true;
                    drag.forward = forward;
                    if (this.turn.curl) {
                        drag.corner = this.curlPointAt(0);
                    }
                }
                if (this.turn && this.turn.curl) {
                    // The corner goes where the pointer goes: from a corner, it stays under it.
                    const side = this.turn.curl.mirrored ? -1 : 1;
                    this.setCurlPoint({ x: drag.corner.x + side * dx, y: drag.corner.y + dy });
                } else if (this.turn) {
                    const travel = this.fit.pageWidth * (this.double ? 2 : 1);
                    const moved = Math.abs(dx) / travel;
                    this.setTurnProgress(Math.min(1, Math.max(0, moved)));
                }
            });
            const release = (e) => {
                if (!drag) {
                    return;
                }
                const d = drag;
                drag = null;
                if (this.zoom > 1) {
                    return;
                }
                if (d.started && this.turn) {
                    this.turn.dragged = true;
                    const fast = performance.now() - d.t < 300;
                    const done = this.turn.progress > 0.3 || fast;
                    // Let go of, the page settles by itself, at once where the reader asks for
                    // reduced motion.
                    if (matchMedia('(prefers-reduced-motion: reduce)').matches) {
                        this.finishTurn(done);
                    } else {
                        this.animateTurn(done ? 1 : 0, B.turnDuration(this.book.turnSpeed));
                    }
                    return;
                }
                if (!d.started && e.type === 'pointerup') {
                    // A click on the outer part of a page turns it; the middle is left
                    // for double-click zoom.
                    const rect = this.bookBox.getBoundingClientRect();
                    const x = (e.clientX - rect.left) / rect.width;
                    const edge = this.double ? 0.2 : 0.35;
                    if (x < 0 || x > 1 || (x > edge && x < 1 - edge)) {
                        return;
                    }
                    if ((x > 0.5) === this.book.ltr) {
                        this.next();
                    } else {
                        this.previous();
                    }
                }
            };
            stage.addEventListener('pointerup', release);
            stage.addEventListener('pointercancel', release);
            stage.addEventListener('wheel', (e) => {
                if (this.book.zoom.wheel || e.ctrlKey) {
                    e.preventDefault();
                    this.setZoom(B.nextZoom(this.zoom, e.deltaY < 0 ? 1 : -1, this.book.zoom));
                }
            }, { passive: false });
            stage.addEventListener('dblclick', () => {
                if (this.book.zoom.doubleClick) {
                    this.setZoom(this.zoom > 1 ? 1 : B.nextZoom(1, 1, this.book.zoom));
                }
            });
            if (this.resizeObserver) {
                this.resizeObserver.disconnect();
            }
            let pending = 0;
            this.resizeObserver = new ResizeObserver(() => {
                cancelAnimationFrame(pending);
                pending = requestAnimationFrame(() => {
                    if (this.turn) {
                        this.finishTurn(true);
                    }
                    this.layout();
                });
            });
            this.resizeObserver.observe(stage);
        }

        // Keys, the page address and full screen: bound once for the document.
        bindGlobal() {
            // The control last focused inside the viewer, kept while it goes away under the
            // focus and forgotten when the reader takes the focus elsewhere.
            this.host.addEventListener('focusin', (e) => { this.lastFocus = e.target; });
            this.host.addEventListener('focusout', (e) => {
                // Looked at afterwards: a control taken out of the document loses the focus
                // before it goes.
                const target = e.target;
                if (!e.relatedTarget) {
                    setTimeout(() => {
                        if (this.lastFocus === target && canHoldFocus(target) && document.activeElement !== target) {
                            this.lastFocus = null;
                        }
                    }, 0);
                }
            });
            this.onKey = (e) => {
                if (e.key === 'Escape' && this.menu && !this.menu.hidden) {
                    this.setMenuOpen(false, true);
                    return;
                }
                if (e.key === 'Escape' && !this.panel.hidden && !e.defaultPrevented) {
                    this.closePanel();
                    return;
                }
                if (e.ctrlKey || e.altKey || e.metaKey || (e.target && /^(INPUT|SELECT|TEXTAREA)$/.test(e.target.tagName))) {
                    return;
                }
                const cmd = B.commandOfKey(this.book.keys, B.keyCodeOf(e));
                const map = { next: 'next', prev: 'previous', first: 'firstpage', last: 'lastpage', zoomIn: 'zoomin', zoomOut: 'zoomout', fullscreen: 'fullscreen' };
                if (cmd) {
                    e.preventDefault();
                    this.command(map[cmd]);
                }
            };
            document.addEventListener('keydown', this.onKey);
            document.addEventListener('pointerdown', (e) => {
                if (this.menu && !this.menu.hidden && !this.menu.contains(e.target) && !this.moreButton.contains(e.target)) {
                    this.setMenuOpen(false, false);
                }
            });
            this.onHash = () => {
                const page = B.pageFromAddress(location.hash, '');
                if (page > 0 && this.currentPages().indexOf(page - 1) < 0) {
                    this.goToPage(page - 1);
                }
            };
            window.addEventListener('hashchange', this.onHash);
            document.addEventListener('fullscreenchange', () => this.updateButtons());
        }
    }

    // Opens the book in `host` (default: the element with id "tovex-book").
    function start(options) {
        const opts = options || {};
        const host = opts.host || document.getElementById('tovex-book');
        ensureStyle();
        const viewer = new Viewer(host, opts);
        window.tovexViewer = viewer;
        viewer.open().catch(function (e) {
            console.error(e);
        });
        return viewer;
    }

    window.TovexViewer = {
        start: start,
        Viewer: Viewer,
        draw: {
            ensureStyle: ensureStyle, icon: icon, placeElement: placeElement, stackElement: stackElement, textNode: textNode,
            areaNode: areaNode, placeholderNode: placeholderNode, pictureOfMovie: pictureOfMovie
        }
    };
}());
