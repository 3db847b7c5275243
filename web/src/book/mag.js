// mag.xml, the book in publish form, read into the viewer's book description.
import { child, parseXml, XmlError } from './xml.js';
import { cssColor, toBool, toNum } from './values.js';

export function linkOf(a) {
    return {
        type: (a.linktype || 'none').toLowerCase(),
        url: a.url || '',
        target: a.target || '_blank',
        page: Math.max(1, Math.floor(toNum(a.page, 1))),
        email: a.email || ''
    };
}

export function readElement(node) {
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

export function readPage(node, index) {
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

// The pages of the book's chapters, and the music of the first chapter that has one.
function readChapters(root) {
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
    return { pages: pages, music: music };
}

function zoomOf(a) {
    return {
        init: toNum(a.zoominit, 0.5),
        min: Math.max(0.1, toNum(a.zoomminscale, 0.1)),
        max: Math.max(1, toNum(a.zoommaxscale, 5)),
        steps: Math.max(1, toNum(a.zoomsteps, 1)),
        wheel: toBool(a.zoomwheel, false),
        doubleClick: toBool(a.zoomdoubleclick, false),
        bar: toBool(a.zoombar, true)
    };
}

function keysOf(a) {
    return {
        fullscreen: toNum(a.keyfullscreen, 122),
        prev: toNum(a.keyprevpage, 37),
        next: toNum(a.keynextpage, 39),
        first: toNum(a.keyfirstpage, 36),
        last: toNum(a.keylastpage, 35),
        zoomIn: toNum(a.keyzoomin, 38),
        zoomOut: toNum(a.keyzoomout, 40)
    };
}

// Reads mag.xml (the book in publish form) into the viewer's book description.
export function parseMag(source) {
    const root = parseXml(source);
    if (root.name !== 'book') {
        throw new XmlError('mag.xml has no "book" root element.');
    }
    const a = root.attrs;
    const chapters = readChapters(root);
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
        zoom: zoomOf(a),
        keys: keysOf(a),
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
        music: chapters.music,
        pages: chapters.pages
    };
}

// The background box: "color(N)", "gradient(type,N2,N)" or "image(path)".
export function parseBox(attrs) {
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
export function boxCss(box) {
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
