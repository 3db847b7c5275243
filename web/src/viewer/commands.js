// The commands of the bar and the keys ("command" on the bus): turning, the slide show, zoom, full
// screen, music, the panels, print, download and share.
import { el } from '../page/dom.js';

export class Commands {
    // parts: { turning, zoom, slideShow, media, panels, pages } carry the commands out.
    constructor(bus, state, texts, url, parts) {
        this.state = state;
        this.book = state.book;
        this.texts = texts;
        this.url = url;
        this.turning = parts.turning;
        this.zoom = parts.zoom;
        this.slideShow = parts.slideShow;
        this.media = parts.media;
        this.panels = parts.panels;
        this.pages = parts.pages;
        this.host = null;
        this.toast = null;
        bus.on('command', (e) => this.command(e.name, e.opener));
    }

    // The viewer (which goes full screen) and the toast anew, in it.
    build(host) {
        this.host = host;
        this.toast = el('div', 'tv-toast', { role: 'status' });
        host.appendChild(this.toast);
    }

    // Carries out the command `name`; a panel it opens gives the focus back to opener.
    command(name, opener) {
        switch (name) {
        case 'firstpage': this.turning.goToView(0); break;
        case 'previous': this.turning.previous(); break;
        case 'next': this.turning.next(); break;
        case 'lastpage': this.turning.goToView(this.state.spreads().length - 1); break;
        case 'play': this.slideShow.setPlaying(true); break;
        case 'stop': this.slideShow.setPlaying(false); break;
        case 'zoomin': this.zoom.step(1); break;
        case 'zoomout': this.zoom.step(-1); break;
        case 'fullscreen':
        case 'exitfullscreen': this.toggleFullscreen(); break;
        case 'music':
        case 'mute': this.media.toggleMusic(); break;
        case 'toc':
        case 'thumbnail':
        case 'bookmarks':
        case 'search': this.panels.open(name, '', opener); break;
        case 'print': this.print(); break;
        case 'download': window.open(this.url(this.book.download), '_blank', 'noopener'); break;
        case 'share': this.share(); break;
        default: break;
        }
    }

    toggleFullscreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(function () {});
        } else if (this.host.requestFullscreen) {
            this.host.requestFullscreen().catch(function () {});
        }
    }

    print() {
        const holder = el('div', 'tv-print');
        this.state.currentPages().forEach((p) => {
            const node = this.pages.pageNode(p);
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
}
