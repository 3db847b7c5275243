// The XML reader of the book's description files.
import { decodeText } from './text.js';

export const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

export function decodeEntities(text) {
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

export class XmlError extends Error {}

const NAME = /[A-Za-z_:][-A-Za-z0-9_:.]*/y;
const ATTRIBUTE = /\s*([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*("([^"]*)"|'([^']*)')/y;

// Reads one document from its text, pos being where it has come to.
class XmlReader {
    constructor(text) {
        this.text = text;
        this.pos = 0;
        this.root = { name: '#document', attrs: {}, children: [], text: '' };
        this.stack = [this.root];
    }

    fail(what) {
        throw new XmlError('Malformed XML at character ' + this.pos + ': ' + what);
    }

    skipTo(marker) {
        const end = this.text.indexOf(marker, this.pos);
        if (end < 0) {
            this.fail('unterminated ' + marker);
        }
        this.pos = end + marker.length;
    }

    read() {
        const text = this.text;
        const stack = this.stack;
        while (this.pos < text.length) {
            const lt = text.indexOf('<', this.pos);
            const top = stack[stack.length - 1];
            if (lt !== this.pos) {
                const chunk = text.slice(this.pos, lt < 0 ? text.length : lt);
                if (stack.length > 1) {
                    top.text += decodeEntities(chunk);
                } else if (chunk.trim()) {
                    this.fail('text outside the root element');
                }
                if (lt < 0) {
                    break;
                }
                this.pos = lt;
            }
            this.readMarkup(top);
        }
        if (stack.length !== 1) {
            this.fail('unclosed element ' + stack[stack.length - 1].name);
        }
        if (!this.root.children.length) {
            this.fail('no root element');
        }
        return this.root.children[0];
    }

    // The markup at pos, inside the element top.
    readMarkup(top) {
        const text = this.text;
        if (text.startsWith('<!--', this.pos)) {
            this.skipTo('-->');
        } else if (text.startsWith('<![CDATA[', this.pos)) {
            const end = text.indexOf(']]>', this.pos);
            if (end < 0) {
                this.fail('unterminated CDATA');
            }
            top.text += text.slice(this.pos + 9, end);
            this.pos = end + 3;
        } else if (text.startsWith('<?', this.pos)) {
            this.skipTo('?>');
        } else if (text.startsWith('<!', this.pos)) {
            this.skipTo('>');
        } else if (text.startsWith('</', this.pos)) {
            this.pos += 2;
            NAME.lastIndex = this.pos;
            const m = NAME.exec(text);
            if (!m || this.stack.length < 2 || m[0] !== top.name) {
                this.fail('unexpected closing tag');
            }
            this.pos = NAME.lastIndex;
            this.skipTo('>');
            this.stack.pop();
        } else {
            this.readStartTag(top);
        }
    }

    readStartTag(top) {
        const text = this.text;
        this.pos += 1;
        NAME.lastIndex = this.pos;
        const m = NAME.exec(text);
        if (!m) {
            this.fail('bad element name');
        }
        this.pos = NAME.lastIndex;
        const node = { name: m[0], attrs: {}, children: [], text: '' };
        for (;;) {
            ATTRIBUTE.lastIndex = this.pos;
            const a = ATTRIBUTE.exec(text);
            if (!a) {
                break;
            }
            node.attrs[a[1]] = decodeEntities(a[3] !== undefined ? a[3] : a[4]);
            this.pos = ATTRIBUTE.lastIndex;
        }
        while (this.pos < text.length && /\s/.test(text[this.pos])) {
            this.pos++;
        }
        if (this.stack.length === 1 && this.root.children.length) {
            this.fail('a second root element');
        }
        top.children.push(node);
        if (text.startsWith('/>', this.pos)) {
            this.pos += 2;
        } else if (text[this.pos] === '>') {
            this.pos += 1;
            this.stack.push(node);
        } else {
            this.fail('bad attribute');
        }
    }
}

// A small XML reader: elements, attributes, text, CDATA; declarations, comments and
// the document type are passed over. Gives { name, attrs, children, text } nodes.
// The browser's DOMParser would do, but one reader for browser and tests keeps the
// results identical everywhere.
export function parseXml(source) {
    const text = typeof source === 'string' ? source.replace(/^\uFEFF/, '') : decodeText(source);
    return new XmlReader(text).read();
}

export function child(node, name) {
    return node ? node.children.find(function (c) { return c.name === name; }) || null : null;
}
