// The commands of the bar and the keys, the slide show, full screen, print and share.
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';

export const commandMethods = {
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
    },

    setPlaying(on) {
        this.playing = on;
        clearTimeout(this.slideTimer);
        if (on) {
            this.scheduleSlide();
        }
        this.updateButtons();
    },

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
    },

    toggleFullscreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(function () {});
        } else if (this.host.requestFullscreen) {
            this.host.requestFullscreen().catch(function () {});
        }
    },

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
    },

    share() {
        const address = location.href;
        if (navigator.share) {
            navigator.share({ title: this.book.title || document.title, url: address }).catch(function () {});
        } else if (navigator.clipboard) {
            navigator.clipboard.writeText(address).then(() => this.say(this.texts.copied)).catch(function () {});
        }
    },

    say(text) {
        this.toast.textContent = text;
        this.toast.classList.add('tv-show');
        clearTimeout(this.toastTimer);
        this.toastTimer = setTimeout(() => this.toast.classList.remove('tv-show'), 2500);
    }
};
