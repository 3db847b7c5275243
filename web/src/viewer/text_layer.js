// The pages' text layer over their pictures (search.txt, words.json), and the hits of a search
// marked on it.
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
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

export const textLayerMethods = {
    // The pages' texts are large (every word's place on every page) and nothing shows them:
    // they load once the first view's pictures are painted, so that on a slow link they do not
    // share it with those. A reader who presses on a page (to select its text) before that gets
    // them at once; the search asks for them itself.
    loadPageTextsOncePainted() {
        const start = () => {
            this.stage.removeEventListener('pointerdown', start);
            this.loadPageTexts();
        };
        this.stage.addEventListener('pointerdown', start);
        this.whenFirstViewPainted().then(start);
    },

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
    },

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
    },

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
    },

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
};
