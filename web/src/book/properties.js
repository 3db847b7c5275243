// properties.json, the mobile description, read into the same book description as mag.xml.
import { cssColor, toBool, toNum } from './values.js';

export function asList(value) {
    if (value === undefined || value === null) {
        return [];
    }
    return Array.isArray(value) ? value : (typeof value === 'object' && Object.keys(value).length ? [value] : []);
}

export function jsonValue(node, fallback) {
    return node && typeof node === 'object' && 'value' in node ? node.value : fallback;
}

// Colours in this file have red and blue exchanged (0xBBGGRR).
function swapped(node) {
    const n = toNum(node, NaN);
    return Number.isFinite(n) ? cssColor(((n & 0xFF) << 16) | (n & 0xFF00) | ((n >> 16) & 0xFF), null) : null;
}

// A link of a mobile page as a clickable area of the page.
function linkArea(l) {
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
}

// The pages: each one's mobile image as its picture, its links as areas over it.
function readPages(props, prefix, width, height) {
    const dv = props.pages.defaultValue || {};
    const pageList = asList(props.pages.elements && props.pages.elements.page);
    return pageList.map(function (p, i) {
        const id = Math.floor(toNum(jsonValue(p.id), i + 1));
        const num = String(id).padStart(4, '0');
        const links = asList(p.links && p.links.link).map(linkArea);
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
}

function tocEntries(node) {
    return asList(node && node.tocData).map(function (t) {
        return { page: Math.floor(toNum(jsonValue(t.pageNumber), 0)), title: jsonValue(t.title, ''), children: tocEntries(t.children) };
    });
}

// Reads the mobile description into the same book description mag.xml gives, with
// the mobile page images as the pages' pictures.
export function parseProperties(json, base) {
    const data = typeof json === 'string' ? JSON.parse(json) : json;
    const props = data && data.bookProperties;
    if (!props || !props.pages) {
        throw new Error('properties.json has no book properties.');
    }
    const dv = props.pages.defaultValue || {};
    const width = toNum(jsonValue(dv.width), 0) || toNum(jsonValue(props.bookWidth), 0);
    const height = toNum(jsonValue(dv.height), 0) || toNum(jsonValue(props.bookHeight), 0);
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
        pages: readPages(props, base || '', width, height),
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
