// toc.xml, the book's table of contents.
import { parseXml } from './xml.js';
import { toNum } from './values.js';

export function parseToc(source) {
    const root = parseXml(source);
    function entries(node) {
        return node.children.map(function (c) {
            return { page: Math.max(0, Math.floor(toNum(c.attrs.page, 0))), title: c.attrs.value || '', children: entries(c) };
        });
    }
    return entries(root);
}
