// Walks decided in the page: find the first item of a collection that matches a key, then click
// it or hand it over, in the same task, so the element acted on is the very one whose members
// matched; and the inspector's marking pass, each element read and marked before the next.
//
// Runs in the isolated world before the bridge, which calls install with its member access.
(function installWalks(global) {
    'use strict';
    if (global.__quelvoWalks) return;

    // What the native text type (GB18030) cannot hold becomes "?" there: an unpaired surrogate,
    // and the private-use code points the system's tables leave unmapped. A text is compared as
    // the native side would hold it.
    const lossy = /[\uD800-\uDFFF\uE78D-\uE796\uE816-\uE818\uE81E\uE826\uE82B\uE82C\uE831\uE832\uE83B\uE843\uE854\uE855\uE864]/;
    const unmapped = /[\uE78D-\uE796\uE816-\uE818\uE81E\uE826\uE82B\uE82C\uE831\uE832\uE83B\uE843\uE854\uE855\uE864]/;

    function asStored(s) {
        if (!lossy.test(s)) return s;
        let out = '';
        for (let i = 0; i < s.length; i++) {
            const c = s.charCodeAt(i);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.length) {
                const d = s.charCodeAt(i + 1);
                if (d >= 0xDC00 && d <= 0xDFFF) {
                    out += s.substr(i, 2);
                    i++;
                    continue;
                }
            }
            out += (c >= 0xD800 && c <= 0xDFFF) || unmapped.test(s[i]) ? '?' : s[i];
        }
        return out;
    }

    // A number as the native side writes one: "%.15g".
    function numberText(d) {
        if (!Number.isFinite(d)) return '0';
        if (d === 0) return Object.is(d, -0) ? '-0' : '0';
        const parts = d.toExponential(14).split('e');
        const exp = Number(parts[1]);
        if (exp < -4 || exp >= 15) {
            const e = Math.abs(exp);
            return parts[0].replace(/\.?0+$/, '') + 'e' + (exp < 0 ? '-' : '+') + (e < 10 ? '0' : '') + e;
        }
        const digits = parts[0].replace('-', '').replace('.', '');
        const fixed = exp >= 0
            ? digits.slice(0, exp + 1) + '.' + digits.slice(exp + 1)
            : '0.' + '0'.repeat(-exp - 1) + digits;
        return (d < 0 ? '-' : '') + fixed.replace(/\.?0+$/, '');
    }

    // Lowers A-Z only: other letters, and so the length, stay as they are.
    function asciiLower(s) {
        return /[A-Z]/.test(s) ? s.replace(/[A-Z]+/g, (m) => m.toLowerCase()) : s;
    }

    const getPrototypeOf = Object.getPrototypeOf;
    const buttonTypes = new Set(['submit', 'button', 'reset', 'image']);

    function install(api) {
        const { FAIL, isObject, rowPlan, getResolved, doGet, doPut, doCall, itemAccess } = api;

        // A member's text as a single read gives it: texts as they are, booleans -1 and 0,
        // numbers as the native side spells them, anything else (a failure included) empty.
        function textOf(value) {
            if (typeof value === 'string') return value;
            if (typeof value === 'boolean') return value ? '-1' : '0';
            if (typeof value === 'number') return numberText(value);
            if (typeof value === 'bigint') return numberText(Number(value));
            return '';
        }

        // Reads members of items, each member looked up once per prototype.
        function readerOf(members) {
            const plans = new Map();
            let lastProto = null;
            let lastPlan = null;
            return (el, m) => {
                if (!isObject(el)) return '';
                try {
                    const proto = getPrototypeOf(el);
                    if (proto !== lastProto || lastProto === null) {
                        lastPlan = rowPlan(plans, el, members);
                        lastProto = proto;
                    }
                    const plan = lastPlan;
                    const planned = plan && plan[m];
                    const value = planned ? getResolved(el, planned, []) : doGet(el, members[m], []);
                    return value === FAIL ? '' : textOf(value);
                } catch (e) {
                    return '';
                }
            };
        }

        // How an item's text is compared with the key: exact equality, ASCII-caseless equality,
        // or ASCII-caseless containment (an empty key is in every text that is not empty).
        // Neither the stored form nor the lowering changes a text's length, so a text of another
        // length is told apart before either is made.
        function matcherOf(rule, key) {
            const lowered = asciiLower(key);
            const n = key.length;
            // The key holds nothing the stored form changes: a text equal to it is its own stored
            // form.
            if (rule === 'same') {
                return (text) => text === key ||
                    (text.length === n && lossy.test(text) && asStored(text) === key);
            }
            if (rule === 'caseless') {
                return (text) => {
                    if (text.length !== n) return false;
                    // Unit by unit while nothing the stored form changes comes up: a difference
                    // before such a unit stays a difference.
                    for (let i = 0; i < n; i++) {
                        let c = text.charCodeAt(i);
                        if (c >= 0xD800) return asciiLower(asStored(text)) === lowered;
                        if (c >= 65 && c <= 90) c += 32;
                        if (c !== lowered.charCodeAt(i)) return false;
                    }
                    return true;
                };
            }
            if (rule === 'contains') {
                return (text) => text !== '' && text.length >= n &&
                    (n === 0 || asciiLower(asStored(text)).indexOf(lowered) >= 0);
            }
            return null;
        }

        // walk(action, rule, key, member, types[, tag]): action "click" or "find"; rule "at" (the
        // key is a position from 1), "same", "caseless" or "contains" (the key is compared with
        // the member); types "" (every item), "button" (inputs of the four button types) or
        // "image"; tag, when given, takes only the items whose lowered tag name is the lowered
        // tag, as a collection's `tags` does. Items that are not taken are neither compared nor
        // counted. "find" gives the element or null, "click" clicks it and gives whether there
        // was one.
        function walk(collection, args) {
            const action = String(args[0]);
            const rule = String(args[1]);
            const types = String(args[4] || '');
            const tag = args.length > 5 ? String(args[5]).toLowerCase() : '';
            // Only a tag name as long as an ASCII tag lowers to it. For a tag without a colon
            // that length is the local name's: a prefixed name holds a colon and never matches.
            // The check on the local name spares most elements making their tag name at all.
            const plainTag = /^[\x00-\x39\x3b-\x7f]*$/.test(tag);
            const ofTag = (el) => {
                try {
                    if (plainTag && String(el.localName).length !== tag.length) return false;
                    return String(el.tagName).toLowerCase() === tag;
                } catch (e) {
                    return false;
                }
            };
            const n = collection.length >>> 0;
            const at = itemAccess(collection);
            const take = (i) => {
                try { return at(i); } catch (e) { return null; }
            };
            let found = null;
            if (rule === 'at' && types === '' && !tag) {
                const wanted = Number(args[2]);
                if (wanted >= 1 && wanted <= n) found = take(wanted - 1);
            } else {
                const members = types === '' ? [] : ['type'];
                if (rule !== 'at') members.push(String(args[3]));
                const read = readerOf(members);
                const wanted = rule === 'at' ? Number(args[2]) : 0;
                const matches = rule === 'at' ? null : matcherOf(rule, String(args[2]));
                if (rule !== 'at' && !matches) return action === 'click' ? false : null;
                let seen = 0;
                for (let i = 0; i < n; i++) {
                    const el = take(i);
                    if (!isObject(el) || (tag && !ofTag(el))) continue;
                    if (types !== '') {
                        const type = asciiLower(asStored(read(el, 0)));
                        if (types === 'image' ? type !== 'image' : !buttonTypes.has(type)) continue;
                    }
                    if (rule === 'at' ? ++seen === wanted : matches(read(el, members.length - 1))) {
                        found = el;
                        break;
                    }
                }
            }
            if (action !== 'click') return isObject(found) ? found : null;
            if (!isObject(found)) return false;
            try {
                doCall(found, 'click', []);
            } catch (e) { /* what the click does is the page's business */ }
            return true;
        }

        // Whether getElementsByTagName(tag) of the element's document holds the element: in an
        // HTML document an HTML element's qualified name is compared with the lowered tag, any
        // other element's with the tag as it is.
        function tagMatcher(doc, tag) {
            const htmlDocument = doc.createElement('A').localName === 'a';
            const lowered = asciiLower(tag);
            return (el) => {
                const name = el.prefix ? el.prefix + ':' + el.localName : el.localName;
                if (htmlDocument && el.namespaceURI === 'http://www.w3.org/1999/xhtml')
                    return name === lowered;
                return name === tag;
            };
        }

        // The live collection's next item without asking it: once a write changed the document,
        // asking `item` makes the browser count from the first element again, which made a pass
        // over 2,000 links take seconds. When everything the marks changed lies inside the
        // element just marked, which was item i - 1, item i is the first element of the tag that
        // follows it in document order (its own descendants first). Anything else that changed,
        // a page script's doing for one, sends the walk back to the collection.
        function nextItemOf(doc, elements, tag) {
            const at = itemAccess(elements);
            const isItem = tagMatcher(doc, tag);
            const walker = doc.createTreeWalker(doc, 1 /* elements */);
            const changes = new MutationObserver(() => {});
            changes.observe(doc, { childList: true, subtree: true });
            const onlyInside = (el) => {
                const records = changes.takeRecords();
                for (let r = 0; r < records.length; r++) {
                    if (!el.contains(records[r].target)) return false;
                }
                return el.isConnected && el.ownerDocument === doc;
            };
            return {
                take(i, previous) {
                    if (previous && onlyInside(previous)) {
                        walker.currentNode = previous;
                        for (let el = walker.nextNode(); el; el = walker.nextNode()) {
                            if (isItem(el)) return el;
                        }
                        return null;
                    }
                    changes.takeRecords();
                    try { return at(i); } catch (e) { return null; }
                },
                done() { changes.disconnect(); },
            };
        }

        // mark(tag, type, content, start, end, titleStart, titleEnd): one inspector pass. The
        // collection's length is read once; each element is taken, read and written before the
        // next, so an element that a write re-created is the one marked. With a type, only inputs
        // of that exact type count ("text" also takes an empty one) and are numbered among
        // themselves; without, every element is numbered by its position. Gives the number marked.
        function mark(doc, args) {
            const [tag, type, content, start, end, titleStart, titleEnd] = args.map(String);
            const elements = doGet(doc, 'getElementsByTagName', [tag]);
            if (!isObject(elements)) return 0;
            const n = elements.length >>> 0;
            if (n === 0) return 0;
            const members = [];
            if (type) members.push('type');
            if (content) members.push(content);
            members.push('title');
            const read = readerOf(members);
            const write = (el, member, value) => {
                try { doPut(el, member, value); } catch (e) { /* refused: left as it was */ }
            };
            const items = nextItemOf(doc, elements, tag);
            let matches = 0;
            let previous = null;
            try {
                for (let i = 0; i < n; i++) {
                    const el = items.take(i, previous);
                    previous = isObject(el) ? el : null;
                    let m = 0;
                    let number = i + 1;
                    if (type) {
                        const read0 = read(el, m++);
                        if (read0 !== type && !(read0 === '' && type === 'text')) continue;
                        number = ++matches;
                    }
                    if (!previous) continue;
                    const digits = String(number);
                    if (content) write(el, content, read(el, m++) + start + digits + end);
                    write(el, 'title', read(el, m) + titleStart + digits + titleEnd);
                }
            } finally {
                items.done();
            }
            return type ? matches : n;
        }

        api.collectionShims.__quelvowalk = { method: walk };
        api.windowShims.__quelvowalk = { method: walk };
        api.documentShims.__quelvomark = { method: mark };
    }

    Object.defineProperty(global, '__quelvoWalks', { value: { install }, enumerable: false });
})(window);
