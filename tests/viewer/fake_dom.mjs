// A small document for the viewer's components under node: elements with classes, attributes,
// styles, children, events, focus and the selectors the components use (tags, classes,
// attributes, descendants, ":scope >"). install() puts it in globalThis as document and window.

class ClassList {
    constructor(node) {
        this.node = node;
    }

    get names() {
        return this.node.className.split(/\s+/).filter(Boolean);
    }

    contains(name) {
        return this.names.indexOf(name) >= 0;
    }

    add(...names) {
        this.node.className = Array.from(new Set(this.names.concat(names))).join(' ');
    }

    remove(...names) {
        this.node.className = this.names.filter((n) => names.indexOf(n) < 0).join(' ');
    }

    toggle(name, on) {
        const want = on === undefined ? !this.contains(name) : !!on;
        (want ? this.add : this.remove).call(this, name);
        return want;
    }
}

function style() {
    return { setProperty(name, value) { this[name] = value; } };
}

// One compound selector (tag, classes, attributes) against a node.
function matchesCompound(node, compound) {
    const tag = compound.match(/^[a-z]+/i);
    if (tag && node.tagName !== tag[0].toUpperCase()) {
        return false;
    }
    for (const c of compound.matchAll(/\.([\w-]+)/g)) {
        if (!node.classList.contains(c[1])) {
            return false;
        }
    }
    for (const a of compound.matchAll(/\[([\w-]+)(?:="([^"]*)")?\]/g)) {
        const value = node.getAttribute(a[1]);
        if (value === null || (a[2] !== undefined && value !== a[2])) {
            return false;
        }
    }
    return true;
}

// A selector of compounds joined by blanks (descendants) or " > " after :scope, against a node
// under scope.
function matchesChain(node, parts, scope) {
    if (!matchesCompound(node, parts[parts.length - 1])) {
        return false;
    }
    const rest = parts.slice(0, -1);
    if (!rest.length) {
        return true;
    }
    if (rest[rest.length - 1] === '>') {
        return rest[rest.length - 2] === ':scope' ? node.parentNode === scope : false;
    }
    for (let up = node.parentNode; up && up !== scope; up = up.parentNode) {
        if (matchesChain(up, rest, scope)) {
            return true;
        }
    }
    return false;
}

function matches(node, selector, scope) {
    return selector.split(',').some((one) => matchesChain(node, one.trim().split(/\s+/), scope));
}

export class FakeElement {
    constructor(doc, tag) {
        this.ownerDocument = doc;
        this.tagName = tag.toUpperCase();
        this.className = '';
        this.classList = new ClassList(this);
        this.attributes = new Map();
        this.style = style();
        this.dataset = {};
        this.childNodes = [];
        this.parentNode = null;
        this.listeners = {};
        this.text = '';
        this.disabled = false;
        this.paused = true;
    }

    get children() {
        return this.childNodes;
    }

    get firstChild() {
        return this.childNodes[0] || null;
    }

    get nextSibling() {
        const siblings = this.parentNode ? this.parentNode.childNodes : [];
        return siblings[siblings.indexOf(this) + 1] || null;
    }

    get isConnected() {
        let node = this;
        while (node.parentNode) {
            node = node.parentNode;
        }
        return node === this.ownerDocument.body;
    }

    // A picture's or medium's address, an attribute as in a browser.
    get src() {
        return this.getAttribute('src') || '';
    }

    set src(value) {
        this.setAttribute('src', value);
    }

    get hidden() {
        return this.attributes.has('hidden');
    }

    set hidden(on) {
        if (on) {
            this.attributes.set('hidden', '');
        } else {
            this.attributes.delete('hidden');
        }
    }

    get textContent() {
        return this.text + this.childNodes.map((c) => c.textContent).join('');
    }

    set textContent(text) {
        this.childNodes.slice().forEach((c) => c.remove());
        this.text = String(text);
    }

    setAttribute(name, value) {
        if (name === 'class') {
            this.className = String(value);
        } else {
            this.attributes.set(name, String(value));
        }
    }

    getAttribute(name) {
        if (name === 'class') {
            return this.className;
        }
        return this.attributes.has(name) ? this.attributes.get(name) : null;
    }

    removeAttribute(name) {
        this.attributes.delete(name);
    }

    insertBefore(node, before) {
        node.remove();
        const at = before ? this.childNodes.indexOf(before) : -1;
        this.childNodes.splice(at < 0 ? this.childNodes.length : at, 0, node);
        node.parentNode = this;
        return node;
    }

    appendChild(node) {
        return this.insertBefore(node, null);
    }

    append(...nodes) {
        nodes.forEach((n) => this.appendChild(n));
    }

    replaceChildren(...nodes) {
        this.childNodes.slice().forEach((c) => c.remove());
        this.text = '';
        this.append(...nodes);
    }

    remove() {
        if (this.parentNode) {
            this.parentNode.childNodes.splice(this.parentNode.childNodes.indexOf(this), 1);
            this.parentNode = null;
        }
    }

    replaceWith(node) {
        const parent = this.parentNode;
        parent.insertBefore(node, this);
        this.remove();
    }

    contains(node) {
        for (let n = node; n; n = n.parentNode) {
            if (n === this) {
                return true;
            }
        }
        return false;
    }

    querySelectorAll(selector) {
        const found = [];
        const walk = (node) => node.childNodes.forEach((c) => {
            if (matches(c, selector, this)) {
                found.push(c);
            }
            walk(c);
        });
        walk(this);
        return found;
    }

    querySelector(selector) {
        return this.querySelectorAll(selector)[0] || null;
    }

    matches(selector) {
        return matches(this, selector, null);
    }

    closest(selector) {
        for (let n = this; n && n.tagName; n = n.parentNode) {
            if (matches(n, selector, null)) {
                return n;
            }
        }
        return null;
    }

    addEventListener(type, listener) {
        (this.listeners[type] = this.listeners[type] || []).push(listener);
    }

    removeEventListener(type, listener) {
        this.listeners[type] = (this.listeners[type] || []).filter((l) => l !== listener);
    }

    // Hands an event of type (with the fields of init) to the listeners of this node and of the
    // nodes above it.
    dispatch(type, init) {
        const event = Object.assign({ type: type, target: this, defaultPrevented: false }, init);
        event.preventDefault = () => { event.defaultPrevented = true; };
        event.stopPropagation = () => { event.stopped = true; };
        for (let n = this; n && !event.stopped; n = n.parentNode) {
            (n.listeners[type] || []).slice().forEach((l) => l(event));
        }
        return event;
    }

    click() {
        return this.dispatch('click', { button: 0 });
    }

    focus() {
        this.ownerDocument.activeElement = this;
    }

    getClientRects() {
        return this.isConnected && !this.closest('[hidden]') ? [{}] : [];
    }

    getBoundingClientRect() {
        return { left: 0, top: 0, width: 0, height: 0, right: 0, bottom: 0 };
    }

    // A canvas's drawing context, as far as measuring text goes: 0.6 of the font size a letter.
    getContext() {
        return { font: '100px sans-serif', measureText: (text) => ({ width: text.length * 60 }) };
    }

    // A medium's playing, for audio and video.
    play() {
        this.paused = false;
        return Promise.resolve();
    }

    pause() {
        this.paused = true;
    }

    cloneNode(deep) {
        const copy = new FakeElement(this.ownerDocument, this.tagName);
        copy.className = this.className;
        this.attributes.forEach((v, k) => copy.attributes.set(k, v));
        Object.assign(copy.style, this.style);
        Object.assign(copy.dataset, this.dataset);
        copy.text = this.text;
        if (deep) {
            this.childNodes.forEach((c) => copy.appendChild(c.cloneNode(true)));
        }
        return copy;
    }
}

export class FakeDocument {
    constructor() {
        this.body = new FakeElement(this, 'body');
        this.head = new FakeElement(this, 'head');
        this.documentElement = new FakeElement(this, 'html');
        this.activeElement = this.body;
        this.fullscreenElement = null;
        this.listeners = {};
    }

    createElement(tag) {
        return new FakeElement(this, tag);
    }

    createElementNS(ns, tag) {
        return new FakeElement(this, tag);
    }

    getElementById() {
        return null;
    }

    addEventListener(type, listener) {
        (this.listeners[type] = this.listeners[type] || []).push(listener);
    }
}

// A fresh document (with a store for sessionStorage) as the globals the components use; gives it.
export function install() {
    const doc = new FakeDocument();
    const store = new Map();
    Object.assign(globalThis, {
        document: doc,
        window: globalThis,
        sessionStorage: {
            getItem: (k) => (store.has(k) ? store.get(k) : null),
            setItem: (k, v) => store.set(k, String(v))
        },
        location: { protocol: 'http:', hash: '', href: 'http://localhost/book/index.html' },
        matchMedia: () => ({ matches: false }),
        addEventListener: (type, listener) => doc.addEventListener('window ' + type, listener),
        removeEventListener() {}
    });
    return doc;
}
