// The book's password: pages from its first protected one show once the reader gave it. The page
// asked for opens afterwards through the bus ("gotopage").
import { el } from '../page/dom.js';

// Whether a page of book is behind its password.
export function isProtected(book, pageIndex) {
    return !!book.password && pageIndex + 1 >= Math.max(1, book.passwordFrom);
}

export class Password {
    constructor(bus, book, texts) {
        this.bus = bus;
        this.book = book;
        this.texts = texts;
        this.unlocked = false;
        this.host = null;
    }

    // Where the question for the password goes.
    setHost(host) {
        this.host = host;
    }

    mayShow(pageIndex) {
        const book = this.book;
        if (this.unlocked || !isProtected(book, pageIndex)) {
            return true;
        }
        if (sessionStorage.getItem('tovex-pw-' + book.uid) === '1') {
            this.unlocked = true;
            return true;
        }
        this.ask(pageIndex);
        return false;
    }

    ask(pageIndex) {
        const form = el('form', 'tv-password', { role: 'dialog', 'aria-modal': 'true' });
        const label = el('label');
        label.textContent = this.texts.password;
        const input = el('input', '', { type: 'password' });
        label.appendChild(input);
        const ok = el('button', 'tv-textbtn', { type: 'submit' });
        ok.textContent = this.texts.ok;
        const close = el('button', 'tv-textbtn', { type: 'button' });
        close.textContent = this.texts.close;
        const note = el('p', 'tv-note', { role: 'alert' });
        form.append(label, ok, close, note);
        close.addEventListener('click', function () { form.remove(); });
        form.addEventListener('submit', (e) => {
            e.preventDefault();
            if (input.value === this.book.password) {
                this.unlocked = true;
                sessionStorage.setItem('tovex-pw-' + this.book.uid, '1');
                form.remove();
                this.bus.dispatch('gotopage', { page: pageIndex });
            } else {
                note.textContent = this.texts.wrongPassword;
            }
        });
        this.host.appendChild(form);
        input.focus();
    }
}
