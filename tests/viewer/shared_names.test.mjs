// The names the program and the scripts share, compared: the element kinds table and the
// navigation bar's buttons, as the program's shared_names prints them, against the scripts' own.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ELEMENT_KINDS } from '../../web/src/editor/element_kinds.js';
import { BUTTON_NAMES, defaultToolbar } from '../../web/src/book/toolbar.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const PROGRAM_DIR = process.env.TOVEX_PROGRAM_DIR || path.resolve(here, '../../build/bin');
const program = JSON.parse(execFileSync(path.join(PROGRAM_DIR, 'shared_names'), { encoding: 'utf8' }));

test('each element kind goes by the same names in the program and the page editor', () => {
    assert.deepEqual(ELEMENT_KINDS, program.elementKinds);
});

test('the bar has the same buttons in the same order, shown alike by default', () => {
    assert.deepEqual(BUTTON_NAMES, program.buttons.map((button) => button.name));
    assert.deepEqual(defaultToolbar().buttons.map((button) => ({ name: button.name, visible: button.visible })),
        program.buttons);
});
