// The page editor's page: reading elements as the host sends them, how each is drawn, its
// box and natural size, and the list operations with element 0 kept in place.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as M from '../../web/src/editor/page_model.js';

test('each element is drawn by its look', () => {
    const cases = [
        ['<img src="/w/files/res/pages/p_{1}.swf"/>', 'movie'],
        ['<img src="C:\\pages\\a.png"/>', 'image'],
        ['<img src="a.GIF"/>', 'gif'],                          // a GIF sent back tagged "img"
        ['<gif src="a.gif" cache="true"/>', 'gif'],
        ['<img src="" yt="true"/>', 'clip'],
        ['<img src="https://video.example/v" yt="true"/>', 'clip'],
        ['<img src="" onlywhenactive="true"/>', 'movie'],       // a new movie element, no file yet
        ['<img src=""/>', 'image'],
        ['<txt content="Hello"/>', 'text'],
        ['<snd src="a.mp3"/>', 'sound'],
        ['<vid src="a.mp4" preview="a.png"/>', 'video'],
        ['<area bgcolor="255" alpha="0.5"/>', 'area'],
        ['<basicvisualpageelement left="1"/>', 'none']
    ];
    for (const [xml, look] of cases) {
        assert.equal(M.readElementXml(xml).look, look, xml);
    }
});

test('a page in publish form gives its elements in list order', () => {
    const page = '<page bgcolor="-3355444"><img left="0" top="0" width="600" height="800" src="/w/p.swf"/>' +
        '<txt left="10" top="20" width="200" height="40" content="Title" color="16711680" align="center" font="Arial" size="24"/>' +
        '<area left="5" top="6" width="7" height="8" bgcolor="65280" alpha="0.4" orgWidth="7" orgHeight="8"/></page>';
    const elements = M.readPageXml(page);
    assert.deepEqual(elements.map((e) => e.look), ['movie', 'text', 'area']);
    const text = elements[1];
    assert.equal(text.content, 'Title');
    assert.equal(text.color, '#ff0000');
    assert.equal(text.align, 'center');
    assert.equal(text.font, 'Arial');
    assert.equal(text.size, 24);
    assert.deepEqual(elements[2].natural, { width: 7, height: 8, scaleX: 1, scaleY: 1 });
    assert.equal(elements[2].color, '#00ff00');
    assert.equal(elements[2].alpha, 0.4);
});

test('natural sizes give the scales', () => {
    const img = M.readElementXml('<img left="0" top="0" width="100" height="50" orgwd="200" orght="100" scaleX="0.5" scaleY="0.5" src="a.png"/>');
    assert.deepEqual(M.reportOf(img, { left: 1, top: 2, width: 300, height: 50, rotation: 0 }),
        { left: 1, top: 2, width: 300, height: 50, scaleX: 1.5, scaleY: 0.5, rotation: 0 });
    const txt = M.readElementXml('<txt width="100" height="20" scaleX="2" scaleY="1"/>');
    assert.deepEqual(M.reportOf(txt, { left: 0, top: 0, width: 50, height: 20, rotation: 0 }),
        { left: 0, top: 0, width: 50, height: 20, scaleX: 2, scaleY: 1, rotation: 0 });
});

test('an element without a size has the box the viewer draws', () => {
    const e = M.readElementXml('<img left="3" top="4" src="a.png"/>');
    assert.deepEqual(M.boxOf(e, 0, 600, 800), { left: 3, top: 4, width: 600, height: 800, rotation: 0 });
    assert.deepEqual(M.boxOf(e, 2, 600, 800), { left: 3, top: 4, width: 40, height: 40, rotation: 0 });
});

test('moving and removing never touch element 0 and ignore places outside the list', () => {
    const moves = [
        // from, to -> done, order
        [1, 3, true, ['p', 'b', 'c', 'a']],
        [3, 1, true, ['p', 'c', 'a', 'b']],
        [2, 2, true, ['p', 'a', 'b', 'c']],
        [0, 2, false, ['p', 'a', 'b', 'c']],
        [2, 0, false, ['p', 'a', 'b', 'c']],
        [1, 4, false, ['p', 'a', 'b', 'c']],
        [-1, 1, false, ['p', 'a', 'b', 'c']],
        [1.5, 2, false, ['p', 'a', 'b', 'c']]
    ];
    for (const [from, to, done, order] of moves) {
        const list = ['p', 'a', 'b', 'c'];
        assert.equal(M.moveItem(list, from, to), done, from + ' -> ' + to);
        assert.deepEqual(list, order, from + ' -> ' + to);
    }
    const removes = [[2, 'b', ['p', 'a', 'c']], [0, null, ['p', 'a', 'b', 'c']], [4, null, ['p', 'a', 'b', 'c']], [-1, null, ['p', 'a', 'b', 'c']]];
    for (const [index, removed, order] of removes) {
        const list = ['p', 'a', 'b', 'c'];
        assert.equal(M.removeItem(list, index), removed, 'remove ' + index);
        assert.deepEqual(list, order, 'remove ' + index);
    }
});

test('a point hits the topmost user element, never the page picture', () => {
    const boxes = [
        { left: 0, top: 0, width: 600, height: 800, rotation: 0 },
        { left: 100, top: 100, width: 200, height: 200, rotation: 0 },
        { left: 150, top: 150, width: 50, height: 50, rotation: 0 },
        { left: 400, top: 400, width: 100, height: 20, rotation: 90 }
    ];
    const cases = [[160, 160, 0, 2], [110, 110, 0, 1], [10, 10, 0, 0], [390, 450, 0, 3], [410, 450, 0, 0], [99, 99, 2, 1]];
    for (const [x, y, slack, index] of cases) {
        assert.equal(M.elementAt(boxes, x, y, slack), index, x + ',' + y);
    }
});
