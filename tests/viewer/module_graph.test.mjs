// The web modules import one way, and the viewer's components hold one another one way: each
// calls only the components handed to it, which never call it back but through the bus.
import test from 'node:test';
import assert from 'node:assert/strict';
import { register } from 'node:module';
import path from 'node:path';
import { cyclesOf, importGraph, importsOf, stateWriters, thisReaches, WEB_SRC } from './module_graph.mjs';
import { install } from './fake_dom.mjs';
import { bookOf } from './viewer_fixtures.mjs';

test('the import check reads imports and finds cycles', () => {
    assert.deepEqual(importsOf("import * as B from '../a.js';\nimport { x,\n  y } from './b.js';\nexport { z } from './c.js';\n" +
        "import './d.js';\nimport fs from 'node:fs';\nconst m = import('./e.js');"), ['../a.js', './b.js', './c.js', './d.js', './e.js']);
    const cases = [
        [{ a: ['b'], b: ['c'], c: [] }, []],
        [{ a: ['b', 'c'], b: ['c'], c: [] }, []],
        [{ a: ['b'], b: ['c'], c: ['a'] }, [['a', 'b', 'c', 'a']]],
        [{ a: ['a'] }, [['a', 'a']]],
        [{ a: ['b'], b: [], c: ['d'], d: ['c'] }, [['c', 'd', 'c']]]
    ];
    for (const [graph, cycles] of cases) {
        assert.deepEqual(cyclesOf(new Map(Object.entries(graph))), cycles, JSON.stringify(graph));
    }
});

test('the web modules import one another without a cycle', () => {
    const graph = importGraph(WEB_SRC);
    assert.ok(graph.has('viewer/viewer.js') && graph.get('viewer/viewer.js').includes('viewer/turning.js'), 'the graph misses the viewer');
    assert.deepEqual(cyclesOf(graph), []);
    // The components stand alone: none imports another but for pure helpers (the turn's sides,
    // the curl's stages for the curl); only the viewer itself imports them all.
    const components = ['bar', 'book_box', 'commands', 'curl', 'curl_stage', 'first_view', 'input', 'layout', 'links', 'media', 'pages', 'panels', 'password',
        'sharp_zoom', 'slideshow', 'text_layer', 'turning', 'zoom'].map((name) => 'viewer/' + name + '.js');
    for (const module of components) {
        const reaches = graph.get(module).filter((target) => components.includes(target));
        assert.deepEqual(reaches, module === 'viewer/curl.js' ? ['viewer/curl_stage.js'] : [], module);
    }
});

test('no viewer module calls the methods of another through this', () => {
    // Methods spread over modules onto one object would call one another so.
    assert.deepEqual(thisReaches(path.join(WEB_SRC, 'viewer')), {});
});

test('each part of the view state is written by its owner alone', () => {
    // As view_state.js and ARCHITECTURE.md say: the layout fits the book (and keeps the open page
    // when one page becomes two), the turning moves the view, the zoom zooms and pans.
    assert.deepEqual(stateWriters(path.join(WEB_SRC, 'viewer')), {
        fit: ['layout.js'],
        double: ['layout.js'],
        view: ['layout.js', 'turning.js'],
        turning: ['turning.js'],
        zoom: ['zoom.js'],
        pan: ['zoom.js']
    });
});

// The viewer's module with its style sheet read as an empty text, as the build reads it as text.
async function viewerModule() {
    register('data:text/javascript,' + encodeURIComponent('export async function load(url, context, next) {' +
        ' return url.endsWith(".css") ? { format: "module", source: "export default \\"\\";", shortCircuit: true } : next(url, context); }'));
    return import('../../web/src/viewer/viewer.js');
}

test('the viewer wires its components without a cycle', async () => {
    const doc = install();
    const { Viewer } = await viewerModule();
    const viewer = new Viewer(doc.createElement('div'), { base: 'book/' });
    viewer.book = bookOf(6);
    viewer.toolbar = { buttons: [] };
    viewer.toc = [];
    const c = viewer.makeComponents();
    const names = Object.keys(c).filter((name) => name !== 'state');
    // Component -> the components it holds.
    const holds = new Map(names.map((name) => [name, names.filter((other) => Object.values(c[name]).includes(c[other]))]));
    assert.deepEqual(cyclesOf(holds), []);
    assert.deepEqual(holds.get('input').sort(), ['bar', 'bookBox', 'layout', 'panels', 'password', 'turning', 'zoom']);
    assert.deepEqual(holds.get('links'), []);
    assert.deepEqual(holds.get('pages').sort(), ['firstView', 'links', 'media', 'textLayer']);
    // The test handle reads what the components own.
    assert.equal(viewer.pageNodes, c.pages.nodes);
    assert.equal(viewer.turn, null);
});
