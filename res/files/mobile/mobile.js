/*
 * Tovex book viewer for phones and tablets: opens the book from the mobile description
 * (res/mobile/properties.json) and its page images, with the same viewer as the desktop
 * page (../js/swfaddress.js and ../js/swfobject.js).
 */
TovexViewer.start({ base: '../', mobile: true });
