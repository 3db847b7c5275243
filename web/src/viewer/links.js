// The links of the pages' elements and the document's own links: to a page of the book, a web
// address or a mail address. A page link asks the bus to go to its page ("gotopage").
import * as B from '../swfaddress.js';

// What following a link does: { page } (an index) for a page of this book, { open, window } for a
// web address and { href } for a mail address, with the label readers are told; null for a link
// that leads nowhere (or somewhere unsafe).
export function linkTarget(link) {
    if (!link || link.type === 'none' || !link.type) {
        return null;
    }
    // A page address of this book in a web link (the mobile form of a page link) is a page
    // link: it turns in place.
    const bookPage = link.type === 'page' ? link.page : (link.type === 'url' ? B.internalPageOfUrl(link.url) : 0);
    if (bookPage > 0) {
        return { page: bookPage - 1, label: String(bookPage) };
    }
    if (link.type === 'url') {
        const target = B.safeUrl(link.url);
        return target ? { open: target, window: link.target === '_self' || link.target === 'self' ? '_self' : '_blank', label: target } : null;
    }
    if (link.type === 'email' && link.email) {
        return { href: 'mailto:' + encodeURIComponent(link.email).replace(/%40/g, '@'), label: link.email };
    }
    return null;
}

export class Links {
    constructor(bus, texts) {
        this.bus = bus;
        this.texts = texts;
    }

    makeLink(node, link, pageIndex) {
        const target = linkTarget(link);
        if (!target) {
            return;
        }
        let action;
        let label = target.label;
        if (target.page !== undefined) {
            action = () => this.bus.dispatch('gotopage', { page: target.page });
            label = this.texts.page + ' ' + target.label;
        } else if (target.open) {
            action = () => window.open(target.open, target.window, 'noopener');
        } else {
            action = () => { window.location.href = target.href; };
        }
        node.classList.add('tv-link');
        node.setAttribute('role', 'link');
        node.setAttribute('tabindex', '0');
        node.setAttribute('aria-label', label);
        node.title = label;
        node.dataset.page = String(pageIndex);
        node.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
        node.addEventListener('click', function (e) {
            e.stopPropagation();
            action();
        });
        node.addEventListener('keydown', function (e) {
            if (e.key === 'Enter' || e.key === ' ') {
                e.preventDefault();
                e.stopPropagation();
                action();
            }
        });
    }
}
