/*
 * Tovex page editor, built into the program folder as res/editor/editor.js (window.TovexEditor):
 * TovexEditor.start(root) opens the editor in root for the host.
 */
import { Editor, start } from './editor/editor.js';

window.TovexEditor = { start: start, Editor: Editor };
