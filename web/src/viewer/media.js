// Sound and video: the book's music, and the sounds and videos on the pages, which play only
// while their page is shown. The music's changes go on the bus ("musicchanged").
import { el, icon } from '../page/dom.js';

export class Media {
    constructor(bus, texts, url) {
        this.bus = bus;
        this.texts = texts;
        this.url = url;
        this.audio = null;
        this.musicWanted = false;
    }

    // Whether the book's music plays now.
    get musicPlaying() {
        return !!this.audio && !this.audio.paused;
    }

    // A sound on a page: a button that plays and stops it.
    soundNode(element) {
        const node = el('button', 'tv-el tv-snd', { type: 'button', 'aria-label': this.texts.sound });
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
        return node;
    }

    // A video on a page, with its controls.
    videoNode(element) {
        const node = el('video', 'tv-el tv-vid', { controls: '', preload: 'metadata', playsinline: '' });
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
        return node;
    }

    // Media of the visible pages start (videos set to play by themselves, muted as browsers
    // require); media of the other pages of nodes (page index -> node) stop.
    activate(nodes, visiblePages) {
        const visible = new Set(visiblePages);
        nodes.forEach(function (node, index) {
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

    // Stops whatever plays on the page nodes.
    silence(nodes) {
        nodes.forEach(function (node) { node.querySelectorAll('audio,video').forEach(function (m) { m.pause(); }); });
    }

    startMusic(file) {
        if (!file) {
            return;
        }
        this.audio = el('audio', '', { loop: '', preload: 'auto' });
        this.audio.src = this.url(file);
        this.musicWanted = true;
        const tryPlay = () => {
            if (this.musicWanted && this.audio.paused) {
                this.audio.play().then(() => this.bus.dispatch('musicchanged')).catch(function () {});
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
        this.audio.onplay = this.audio.onpause = () => this.bus.dispatch('musicchanged');
        this.bus.dispatch('musicchanged');
    }
}
