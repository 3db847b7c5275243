// Reading the book's files from the page: over http, or from the bookdata.js script the
// publishing writes beside them for a book opened from disk.
import * as B from '../swfaddress.js';

// Runs the script at url once it is loaded; rejects when it cannot be.
export function loadScript(url) {
    return new Promise(function (resolve, reject) {
        const script = document.createElement('script');
        script.src = url;
        script.onload = resolve;
        script.onerror = function () { reject(new Error(url + ' cannot be loaded')); };
        document.head.appendChild(script);
    });
}

// The bytes of a file of the book, or null when it is missing or cannot be read.
// Opened straight from disk, the browser refuses requests for the book's files (and says so
// on the console for each): the publishing also writes them into one script beside them
// (bookdata.js), which is loaded with a script tag and read instead of asking at all.
// bundleBase is the folder holding it.
let bundleBase = '';
let bundle = null;

// Sets the folder that holds bookdata.js: the book's files folder.
export function setBundleBase(base) {
    bundleBase = base;
}

function loadBundle() {
    if (!bundle) {
        bundle = loadScript(bundleBase + 'bookdata.js').then(function () { return window.TovexBookData || null; },
            function () { return null; });
    }
    return bundle;
}

async function fromBundle(url) {
    const data = await loadBundle();
    const root = new URL(bundleBase, location.href).href;
    const wanted = new URL(url, location.href).href;
    if (!data || !wanted.startsWith(root)) {
        return null;
    }
    const text = data[decodeURI(wanted.slice(root.length))];
    return typeof text === 'string' ? B.bytesOfBase64(text) : null;
}

export async function fetchOptional(url) {
    if (location.protocol === 'file:') {
        return fromBundle(url);
    }
    try {
        const response = await fetch(url, { cache: 'no-cache' });
        if (response.ok) {
            return new Uint8Array(await response.arrayBuffer());
        }
    } catch {
        // offline
    }
    return null;
}

// Whether the picture at url loads.
export function probeImage(url) {
    return new Promise(function (resolve) {
        const img = new Image();
        img.onload = function () { resolve(true); };
        img.onerror = function () { resolve(false); };
        img.src = url;
    });
}
