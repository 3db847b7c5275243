// toolbardata.xml, the template of the viewer's bar.
import { child, parseXml } from './xml.js';
import { cssColor, toBool, toNum } from './values.js';

export const BUTTON_NAMES = ['bookmarks', 'toc', 'thumbnail', 'print', 'download', 'music', 'mute', 'share',
    'zoomin', 'zoomout', 'search', 'fullscreen', 'exitfullscreen', 'firstpage', 'previous', 'play',
    'stop', 'next', 'lastpage'];

export function parseToolbar(source) {
    const root = parseXml(source);
    function value(node, name, fallback) {
        const c = child(node, name);
        return c ? c.text.trim() : fallback;
    }
    function part(name, defaultVisible) {
        const node = child(root, name);
        return { node: node, visible: toBool(value(node, 'visible', ''), defaultVisible) };
    }
    const logo = part('logo', false);
    const title = part('title', true);
    const pagenum = part('pagenum', true);
    const buttonsNode = child(root, 'buttons');
    const buttons = [];
    (buttonsNode ? buttonsNode.children : []).forEach(function (b) {
        if (b.name !== 'button') {
            return;
        }
        buttons.push({
            name: value(b, 'name', ''),
            visible: toBool(value(b, 'visible', ''), true),
            width: toNum(value(b, 'width', ''), 40),
            height: toNum(value(b, 'height', ''), 40)
        });
    });
    function font(node) {
        return {
            color: cssColor(value(node, 'color', ''), '#ffffff'),
            size: toNum(value(node, 'size', ''), 12),
            font: value(node, 'font', '') || 'Tahoma',
            bold: toBool(value(node, 'bold', ''), false),
            italic: toBool(value(node, 'italic', ''), false),
            underline: toBool(value(node, 'underline', ''), false)
        };
    }
    return {
        logo: {
            visible: logo.visible,
            file: value(logo.node, 'filename', '').replace(/\\/g, '/'),
            position: toNum(value(logo.node, 'position', ''), 0),
            width: toNum(value(logo.node, 'width', ''), 50),
            height: toNum(value(logo.node, 'height', ''), 50),
            url: value(logo.node, 'url', '')
        },
        title: Object.assign({ visible: title.visible, text: value(title.node, 'text', ''), url: value(title.node, 'url', '') }, font(title.node)),
        pagenum: Object.assign({ visible: pagenum.visible }, font(pagenum.node)),
        language: { visible: part('language', true).visible },
        searchbox: { visible: part('searchbox', true).visible },
        zoombar: { visible: part('zoombar', false).visible },
        buttons: buttons
    };
}

// The corner of the viewer the logo stands in, by the template's position number: 0 left top,
// 1 right top, 2 left bottom, 3 right bottom (the settings dialog writes them so); any other number
// stands for the first.
export function logoCorner(position) {
    const n = [0, 1, 2, 3].indexOf(position) >= 0 ? position : 0;
    return { bottom: n >= 2, right: n % 2 === 1 };
}

// The template the viewer uses when toolbardata.xml is missing: every default button.
export function defaultToolbar() {
    const hidden = ['download', 'mute', 'exitfullscreen', 'stop'];
    return {
        logo: { visible: false, file: '', position: 0, width: 50, height: 50, url: '' },
        title: { visible: true, text: '', url: '', color: '#ffffff', size: 12, font: 'Tahoma', bold: false, italic: false, underline: false },
        pagenum: { visible: true, color: '#ffffff', size: 12, font: 'Tahoma', bold: false, italic: false, underline: false },
        language: { visible: true },
        searchbox: { visible: true },
        zoombar: { visible: false },
        buttons: BUTTON_NAMES.map(function (n) { return { name: n, visible: hidden.indexOf(n) < 0, width: 40, height: 40 }; })
    };
}
