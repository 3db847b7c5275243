/*
 * Tovex book viewer, page half, published as files/js/swfobject.js (window.TovexViewer): the
 * viewer on the page, over the data half (swfaddress.js, loaded before it).
 * TovexViewer.start(options) opens the book in the page; see Viewer for the options.
 */
import { start, Viewer } from './viewer/viewer.js';

window.TovexViewer = { start: start, Viewer: Viewer };
