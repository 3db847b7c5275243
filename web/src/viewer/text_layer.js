// The pages' text layer over their pictures (search.txt, words.json), and the hits of a search
// marked on it. Once the texts are read, the bus says so ("pagetextsloaded") and the page nodes
// already built get their layers.
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { placeElement } from '../page/draw.js';
import { fetchOptional } from '../page/files.js';

// A text's width in the text layer's font at a size of 1.
let measuring = null;
function textWidth(text) {
    if (!measuring) {
        measuring = document.createElement('canvas').getContext('2d');
        measuring.font = '100px sans-serif';
    }
    return measuring.measureText(text).width / 100;
}

// The font size, as a share of the page's width, at which a page's text of `length` letters fills
// the text area of a page of width x height (most of the page), no larger than a twentieth of it.
export function fillingFontSize(length, width, height) {
    const area = width * 0.84 * height * 0.88;
    const em = Math.min(height / 20, Math.sqrt(area / (length * 0.62)));
    return em / width;
}

export class TextLayer {
    constructor(bus, book, url) {
        this.bus = bus;
        this.book = book;
        this.url = url;
        this.searchTexts = null;    // page index -> its text
        this.pageWords = null;      // page number -> its words with their boxes
        this.query = '';            // the last search, whose hits the pages mark
        this.loading = null;
    }

    // The pages' texts are large (every word's place on every page) and nothing shows them:
    // they load once the first view's pictures are painted (firstView), so that on a slow link
    // they do not share it with those. A reader who presses on the stage (to select a page's
    // text) before that gets them at once; the search asks for them itself.
    loadOncePainted(stage, firstView) {
        const start = () => {
            stage.removeEventListener('pointerdown', start);
            this.load();
        };
        stage.addEventListener('pointerdown', start);
        firstView.whenPainted().then(start);
    }

    // The pages' texts (the search text) and their words' positions (words.json beside the
    // search text), read once.
    load() {
        if (!this.loading) {
            const search = this.url(this.book.searchIndex);
            this.loading = Promise.all([fetchOptional(search), fetchOptional(search.replace(/[^/]*$/, 'words.json'))])
                .then(([bytes, words]) => {
                    this.searchTexts = bytes ? B.parseSearchText(bytes) : [];
                    this.pageWords = {};
                    try {
                        this.pageWords = words ? B.parsePageWords(words) : {};
                    } catch (e) {
                        console.warn('words.json: ' + e.message);
                    }
                    this.bus.dispatch('pagetextsloaded');
                });
        }
        return this.loading;
    }

    // The pages where the query is found, each with a piece of text around it.
    async search(query) {
        await this.load();
        this.query = query;
        return B.searchPages(this.searchTexts, query);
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
        layer.style.fontSize = 'calc(var(--tv-page-w) * ' + fillingFontSize(text.length, book.pageWidth, book.pageHeight).toFixed(5) + ')';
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
        if (!words || !this.query) {
            return;
        }
        const layer = node.querySelector('.tv-text');
        B.wordHits(words, this.query, textWidth).forEach((box) => {
            const hit = el('div', 'tv-hit', { 'aria-hidden': 'true' });
            placeElement(hit, box, this.book.pageWidth, this.book.pageHeight, -1);
            node.insertBefore(hit, layer);
        });
    }
}
