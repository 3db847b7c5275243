// The links of the pages' elements and the document's own links: to a page of the book, a web
// address or a mail address.
import * as B from '../swfaddress.js';

export const linkMethods = {
    makeLink(node, link, pageIndex) {
        if (!link || link.type === 'none' || !link.type) {
            return;
        }
        let action = null;
        let label = '';
        // A page address of this book in a web link (the mobile form of a page link) is a page
        // link: it turns in place.
        const bookPage = link.type === 'page' ? link.page : (link.type === 'url' ? B.internalPageOfUrl(link.url) : 0);
        if (bookPage > 0) {
            action = () => this.goToPage(bookPage - 1);
            label = this.texts.page + ' ' + bookPage;
        } else if (link.type === 'url') {
            const target = B.safeUrl(link.url);
            if (target) {
                action = () => window.open(target, link.target === '_self' || link.target === 'self' ? '_self' : '_blank', 'noopener');
                label = target;
            }
        } else if (link.type === 'email' && link.email) {
            action = () => { window.location.href = 'mailto:' + encodeURIComponent(link.email).replace(/%40/g, '@'); };
            label = link.email;
        }
        if (!action) {
            return;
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
};
