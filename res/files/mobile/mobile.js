/*
 * Tovex book viewer for phones and tablets: opens the book from the mobile description
 * (res/mobile/properties.json) and its page images, with the same viewer as the desktop
 * page (../js/swfaddress.js and ../js/swfobject.js).
 */
(function () {
    'use strict';
    const base = '../';
    TovexViewer.start({
        base: base,
        loadBook: async function () {
            const response = await fetch(base + 'res/mobile/properties.json', { cache: 'no-cache' });
            if (!response.ok) {
                throw new Error('res/mobile/properties.json: ' + response.status + ' ' + response.statusText);
            }
            return TovexBook.parseProperties(await response.text(), '');
        }
    });
}());
