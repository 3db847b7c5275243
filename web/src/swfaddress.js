/*
 * Tovex book viewer, data half: the book's data and the pure logic behind the viewer, published
 * as files/js/swfaddress.js (window.TovexBook).
 *
 * Reads what the publishing writes under files/ (the style archive with mag.xml,
 * toolbardata.xml, toc.xml, search.txt, words.json, the mobile properties.json), finds the picture
 * inside a page movie, lays out spreads, maps keys and keeps the page address in the URL.
 * No DOM here: the same modules run in the browser and under Node for the tests. The page half
 * (swfobject.js) is the viewer on the page; it takes these modules from this script.
 * Source text is 7-bit ASCII on purpose: the publishing reads the scripts' neighbour
 * index.html in the system code page, and we keep every shipped text safe the same way.
 */
export * from './book/text.js';
export * from './book/xml.js';
export * from './book/values.js';
export * from './book/zip.js';
export * from './book/swf.js';
export * from './book/mag.js';
export * from './book/toolbar.js';
export * from './book/toc.js';
export * from './book/search.js';
export * from './book/words.js';
export * from './book/properties.js';
export * from './book/layout.js';
export * from './book/curl.js';
export * from './book/keys.js';
export * from './book/address.js';
export * from './book/links.js';
export * from './book/loading.js';
