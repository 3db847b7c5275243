/*
 * Tovex page editor: draws one element on the page.
 *
 * Texts, areas, placeholders, placement, stacking and the picture of a movie are the
 * viewer's own drawing (page/draw.js), so a page looks the same in the editor and in
 * the book. What differs is drawn here: the editor shows a sound as an
 * icon and a video as its preview picture instead of players, and marks elements that
 * would otherwise be invisible (an empty text, a hot area) so that they can be found.
 */
import * as D from '../page/draw.js';
import { icon } from '../page/dom.js';

export const TEXTS = {
    image: 'Image', movie: 'Flash movie', clip: 'Video-service clip', video: 'Video',
    sound: 'Sound', text: 'Text', missing: 'File not found'
};

function div(className) {
    const node = document.createElement('div');
    node.className = className;
    return node;
}

function placeholder(text, extraClass) {
    const node = D.placeholderNode(text);
    if (extraClass) {
        node.classList.add(extraClass);
    }
    return node;
}

// A picture filling its element; a file that does not load shows a placeholder.
function pictureInto(node, url) {
    const img = document.createElement('img');
    img.className = 'pe-fill';
    img.alt = '';
    img.draggable = false;
    img.decoding = 'async';
    img.onerror = function () {
        img.remove();
        node.classList.add('tv-placeholder');
        node.textContent = TEXTS.missing;
    };
    img.src = url;
    node.appendChild(img);
}

// A page movie or a movie element: the picture inside it or beside it, else a placeholder.
function movieInto(node, url, isPagePicture) {
    D.pictureOfMovie(url).then(function (picture) {
        if (!node.parentNode) {
            return;
        }
        if (picture) {
            pictureInto(node, picture);
        } else {
            node.classList.add('tv-placeholder');
            node.textContent = isPagePicture ? '' : TEXTS.movie;
        }
    });
}

// The node of element at place `position` of the page. env: { resolve(path) -> URL,
// pageWidth, pageHeight }.
export function drawElement(element, position, env) {
    let node;
    switch (element.look) {
    case 'image':
    case 'gif':
        if (element.src) {
            node = div('tv-el pe-pic');
            pictureInto(node, env.resolve(element.src));
        } else {
            node = placeholder(TEXTS.image, 'pe-new');
        }
        break;
    case 'movie':
        if (element.src) {
            node = div('tv-el pe-pic');
            movieInto(node, env.resolve(element.src), position === 0);
        } else {
            node = placeholder(TEXTS.movie, 'pe-new');
        }
        break;
    case 'clip':
        node = placeholder(TEXTS.clip, 'pe-clip');
        node.appendChild(icon('play'));
        break;
    case 'text':
        node = D.textNode(element);
        if (!element.content) {
            node.classList.add('pe-empty-text');
            node.dataset.placeholder = TEXTS.text;
        }
        break;
    case 'sound':
        node = div('tv-el pe-sound');
        node.title = TEXTS.sound;
        node.appendChild(icon('music'));
        break;
    case 'video':
        node = div('tv-el pe-video');
        if (element.preview) {
            pictureInto(node, env.resolve(element.preview));
        }
        node.appendChild(icon('play'));
        node.title = TEXTS.video;
        break;
    case 'area': {
        // The fill carries the area's alpha; the outline around it stays visible.
        node = div('tv-el pe-area');
        const fill = D.areaNode(element);
        fill.classList.add('pe-fill');
        node.appendChild(fill);
        break;
    }
    default:
        node = div('tv-el pe-none');
        break;
    }
    node.dataset.look = element.look;
    placeNode(node, element, position, env);
    return node;
}

// Place, size, turn and layer of an element, as the viewer gives them.
export function placeNode(node, element, position, env) {
    D.placeElement(node, element, env.pageWidth, env.pageHeight, position);
    D.stackElement(node, position);
}
