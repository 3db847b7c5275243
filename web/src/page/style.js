// Puts the viewer's look (viewer.css, built into the script as text) into the page once.
import { el } from './dom.js';
import STYLE from './viewer.css';

export function ensureStyle() {
    if (!document.getElementById('tovex-viewer-style')) {
        const style = el('style', '', { id: 'tovex-viewer-style' });
        style.textContent = STYLE;
        document.head.appendChild(style);
    }
}
