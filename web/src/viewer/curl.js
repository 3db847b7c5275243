// The page curl on the page: the layer that draws a curling page, laid out by the curl geometry
// of the data half (book/curl.js).
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { showSides } from './turning.js';

export const curlMethods = {
    buildCurl() {
        const part = (className) => el('div', className);
        const curl = {
            layer: part('tv-curl'), below: part('tv-curl-below'), drop: part('tv-curl-strip tv-curl-drop'),
            clip: part('tv-curl-clip'), flat: part('tv-curl-flat'), front: part('tv-curl-front'),
            crease: part('tv-curl-strip tv-curl-crease'), back: part('tv-curl-back'), shine: part('tv-curl-strip tv-curl-shine')
        };
        curl.layer.setAttribute('aria-hidden', 'true');
        curl.below.appendChild(curl.drop);
        curl.front.appendChild(curl.crease);
        curl.back.appendChild(curl.shine);
        curl.flat.append(curl.front, curl.back);
        curl.clip.appendChild(curl.flat);
        curl.layer.append(curl.below, curl.clip);
        this.curl = curl;
    },

    // Puts the pages of a curling turn into the curl layer: the turning page's front, the page
    // on its back (plain paper when it has none) and, under them, the page it uncovers, which
    // stays in its slot.
    startCurl(turn, frontNode, backNode, fromTop) {
        const curl = this.curl;
        const w = this.fit.pageWidth;
        const h = this.fit.pageHeight;
        turn.curl = {
            width: w, height: h, fromTop: fromTop, mirrored: turn.hinge === 'right',
            hingeX: this.double || turn.hinge === 'right' ? w : 0, point: { x: w, y: fromTop ? 0 : h }
        };
        const layout = B.curlLayout(turn.curl);
        showSides(curl.front, curl.back, frontNode, backNode);
        curl.front.appendChild(curl.crease);
        curl.back.appendChild(curl.shine);
        [curl.front, curl.below, curl.back].forEach(function (box) {
            box.style.width = w + 'px';
            box.style.height = h + 'px';
        });
        curl.front.style.left = layout.frontLeft + 'px';
        curl.below.style.left = layout.frontLeft + 'px';
        curl.clip.style.width = layout.size + 'px';
        curl.clip.style.height = layout.size + 'px';
        [curl.crease, curl.drop, curl.shine].forEach(function (strip) { strip.style.height = layout.size + 'px'; });
        curl.layer.classList.toggle('tv-hinge-left', turn.hinge === 'left');
        curl.layer.classList.toggle('tv-hinge-right', turn.hinge === 'right');
        curl.layer.style.display = 'block';
    },

    // Lays the curling page out with its corner at point (page coordinates, hinge at x = 0).
    setCurlPoint(point) {
        const turn = this.turn;
        const geometry = turn.curl;
        geometry.point = B.constrainCurl(geometry.width, geometry.height, geometry.fromTop, point);
        const travelled = B.curlProgress(geometry.width, geometry.point);
        turn.progress = turn.reverse ? 1 - travelled : travelled;
        const layout = B.curlLayout(geometry);
        const curl = this.curl;
        const css = (m) => 'matrix(' + m.map((v) => v.toFixed(4)).join(',') + ')';
        curl.clip.style.transform = css(layout.clip);
        curl.flat.style.transform = css(layout.flat);
        curl.back.style.transform = css(layout.back);
        curl.crease.style.transform = css(layout.crease);
        curl.drop.style.transform = css(layout.drop);
        curl.shine.style.transform = css(layout.shine);
        const shade = layout.shade.toFixed(3);
        curl.crease.style.opacity = shade;
        curl.drop.style.opacity = shade;
        curl.shine.style.opacity = shade;
    },

    // Where the curling page's corner is at the given progress of a turn by click or key.
    curlPointAt(progress) {
        const turn = this.turn;
        const g = turn.curl;
        return B.curlPathPoint(g.width, g.height, g.fromTop, turn.reverse ? 1 - progress : progress);
    }
};
