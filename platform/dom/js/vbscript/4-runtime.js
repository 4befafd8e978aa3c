// The VBScript translator, part 4 of 5 (joined in name order): the run-time of translated code.
    // ------------------------------------------------------------------ run-time

    // Installed once into a page window by the generated code (this function's source text is part
    // of every translation). It runs in the page's world, so it takes what it needs from the page's
    // builtins when it is installed and calls them through Reflect.apply: replacing a prototype
    // method later does not reach it. It must not use anything outside its own body.
    function installRuntime(window) {
        'use strict';
        const apply = Reflect.apply;
        const create = Object.create;
        const defineProperty = Object.defineProperty;
        const getOwnPropertyNames = Object.getOwnPropertyNames;
        const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
        const getPrototypeOf = Object.getPrototypeOf;
        const isArray = Array.isArray;
        const ErrorCtor = Error;
        const StringCtor = String;
        const DateCtor = Date;
        const fromCharCode = String.fromCharCode;
        const floor = Math.floor;
        const ceil = Math.ceil;
        const abs = Math.abs;
        const power = Math.pow;
        const toLowerCase = String.prototype.toLowerCase;
        const toUpperCase = String.prototype.toUpperCase;
        const charCodeAt = String.prototype.charCodeAt;
        const indexOf = String.prototype.indexOf;
        const substring = String.prototype.substring;
        const toPrecision = Number.prototype.toPrecision;
        const toExponential = Number.prototype.toExponential;
        const numberToString = Number.prototype.toString;
        const weakMapGet = WeakMap.prototype.get;
        const weakMapSet = WeakMap.prototype.set;
        const weakSetHas = WeakSet.prototype.has;
        const weakSetAdd = WeakSet.prototype.add;
        const dateParts = [Date.prototype.getFullYear, Date.prototype.getMonth, Date.prototype.getDate,
                           Date.prototype.getHours, Date.prototype.getMinutes, Date.prototype.getSeconds];

        const lower = (s) => apply(toLowerCase, s, []);
        const upper = (s) => apply(toUpperCase, s, []);
        const codeAt = (s, i) => apply(charCodeAt, s, [i]);
        const find = (s, what, from) => apply(indexOf, s, [what, from]);
        const part = (s, from, to) => apply(substring, s, [from, to]);

        // ---- errors

        const reported = new WeakSet();

        function vbError(message) {
            return new ErrorCtor(message);
        }

        // Marks an error with the VBScript line it came from (once: the innermost line wins).
        function failAt(e, line) {
            if (isObject(e) && apply(weakSetHas, reported, [e])) return e;
            let message;
            try {
                message = isObject(e) && typeof e.message === 'string' ? e.message : StringCtor(e);
            } catch (ignored) {
                message = 'error';
            }
            const err = new ErrorCtor('VBScript line ' + line + ': ' + message);
            apply(weakSetAdd, reported, [err]);
            return err;
        }

        // ---- values: Empty is undefined, Null and Nothing are null, booleans are True/False.

        function isObject(v) {
            // document.all is an object whose typeof is "undefined".
            if (v === undefined || v === null) return false;
            const t = typeof v;
            return t === 'object' || t === 'function' || t === 'undefined';
        }

        const isBlankCode = (c) => c === 32 || c === 9;

        // VBScript's numeric text: blanks, sign, digits with one point, E or D exponent; or &H, &O.
        function parseNumber(s) {
            let i = 0;
            let end = s.length;
            while (i < end && isBlankCode(codeAt(s, i))) i++;
            while (end > i && isBlankCode(codeAt(s, end - 1))) end--;
            if (i === end) return NaN;
            if (codeAt(s, i) === 38 /* & */ && end - i > 2) {
                const kind = codeAt(s, i + 1) | 32;
                const radix = kind === 104 /* h */ ? 16 : kind === 111 /* o */ ? 8 : 0;
                if (!radix) return NaN;
                let value = 0;
                for (let j = i + 2; j < end; j++) {
                    const c = codeAt(s, j) | 32;
                    const digit = c >= 48 && c <= 57 ? c - 48 : c >= 97 && c <= 102 ? c - 87 : 99;
                    if (digit >= radix) return NaN;
                    value = value * radix + digit;
                }
                if (value > 0xffffffff) return NaN;
                if (value <= 0xffff) return value > 0x7fff ? value - 0x10000 : value;
                return value > 0x7fffffff ? value - 0x100000000 : value;
            }
            let text = '';
            let j = i;
            const c0 = codeAt(s, j);
            if (c0 === 43 || c0 === 45) {
                if (c0 === 45) text = '-';
                j++;
            }
            let digits = 0;
            let point = false;
            for (; j < end; j++) {
                const c = codeAt(s, j);
                if (c >= 48 && c <= 57) {
                    digits++;
                    text += fromCharCode(c);
                } else if (c === 46 && !point) {
                    point = true;
                    text += '.';
                } else {
                    break;
                }
            }
            if (digits === 0) return NaN;
            if (j < end && ((codeAt(s, j) | 32) === 101 || (codeAt(s, j) | 32) === 100)) {
                text += 'e';
                j++;
                if (j < end && (codeAt(s, j) === 43 || codeAt(s, j) === 45)) {
                    text += fromCharCode(codeAt(s, j++));
                }
                let expDigits = 0;
                for (; j < end && codeAt(s, j) >= 48 && codeAt(s, j) <= 57; j++) {
                    text += fromCharCode(codeAt(s, j));
                    expDigits++;
                }
                if (expDigits === 0) return NaN;
            }
            if (j !== end) return NaN;
            const value = +text;
            return value === value && value !== Infinity && value !== -Infinity ? value : NaN;
        }

        function toNum(v) {
            switch (typeof v) {
                case 'number': return v;
                case 'boolean': return v ? -1 : 0;
                case 'undefined': if (v === undefined) return 0; break;
                case 'string': {
                    const n = parseNumber(v);
                    if (n === n) return n;
                    throw vbError("Type mismatch: '" + v + "'");
                }
                default: break;
            }
            if (v === null) throw vbError('Invalid use of Null');
            throw vbError('Type mismatch');
        }

        // Round half to even, as VBScript's CInt, CLng and integer operators do.
        function roundEven(x) {
            const f = floor(x);
            const diff = x - f;
            if (diff > 0.5) return f + 1;
            if (diff < 0.5) return f;
            return f % 2 === 0 ? f : f + 1;
        }

        function toInteger(v, low, high) {
            const n = roundEven(toNum(v));
            if (n < low || n > high) throw vbError('Overflow');
            return n + 0;
        }

        const toLong = (v) => toInteger(v, -2147483648, 2147483647);

        function checked(n) {
            if (n !== n) throw vbError('Invalid procedure call or argument');
            if (n === Infinity || n === -Infinity) throw vbError('Overflow');
            return n + 0;
        }

        // Up to 15 significant digits, like VBScript's CStr of a Double.
        function formatNumber(n) {
            if (n === 0) return '0';
            const size = n < 0 ? -n : n;
            if (n === floor(n) && size < 1e15) return '' + n;
            const exp = apply(toExponential, n, [14]);
            const at = find(exp, 'e', 0);
            const exponent = +part(exp, at + 1);
            if (exponent >= 15 || exponent < -4) {
                let mantissa = trimZeros(part(exp, 0, at));
                const e = exponent < 0 ? -exponent : exponent;
                return mantissa + 'E' + (exponent < 0 ? '-' : '+') + (e < 10 ? '0' : '') + e;
            }
            return trimZeros(apply(toPrecision, n, [15]));
        }

        function trimZeros(s) {
            if (find(s, '.', 0) < 0) return s;
            let end = s.length;
            while (codeAt(s, end - 1) === 48) end--;
            if (codeAt(s, end - 1) === 46) end--;
            return part(s, 0, end);
        }

        function toStr(v) {
            switch (typeof v) {
                case 'string': return v;
                case 'number': return formatNumber(v);
                case 'boolean': return v ? 'True' : 'False';
                default: break;
            }
            if (v === undefined || v === null) return '';
            return StringCtor(v);
        }

        // A VBScript value as it leaves for the page. A member that holds text gets the text
        // CStr writes ("0.3", "False"); elsewhere a number keeps CStr's 15 significant digits,
        // so that the page writing it shows what VBScript would, and a Boolean stays one.
        function outgoing(v, asText) {
            if (typeof v === 'number') {
                if (asText) return formatNumber(v);
                if (v === floor(v) || v !== v || v === 1 / 0 || v === -1 / 0) return v;
                return +apply(toPrecision, v, [15]);
            }
            if (typeof v === 'boolean' && asText) return v ? 'True' : 'False';
            return v;
        }

        function outgoingArgs(args) {
            const out = [];
            for (let i = 0; i < args.length; i++) out[i] = outgoing(args[i], false);
            return out;
        }

        // Writes a member of a page object, the value converted for what the member holds.
        function putMember(obj, name, value) {
            let asText = false;
            if (typeof value === 'number' || typeof value === 'boolean') {
                try {
                    asText = typeof obj[name] === 'string';
                } catch (unreadable) {
                    asText = false;
                }
            }
            obj[name] = outgoing(value, asText);
        }

        function truth(v) {
            switch (typeof v) {
                case 'boolean': return v;
                case 'number': return v !== 0;
                case 'string': {
                    const l = lower(v);
                    if (l === 'true') return true;
                    if (l === 'false') return false;
                    return toNum(v) !== 0;
                }
                default: break;
            }
            if (v === undefined || v === null) return false;
            return true;
        }

        // Operands of Not / And / Or / Xor: Booleans stay logical, everything else is a Long.
        function toLogic(v) {
            if (typeof v === 'string') {
                const l = lower(v);
                if (l === 'true') return -1;
                if (l === 'false') return 0;
            }
            return toLong(v);
        }

        // -1, 0, 1, or null when Null takes part. A literal compared with text of the other kind
        // (5 = "5") is compared as a number; otherwise a number sorts before any text.
        function compare(a, b, literal) {
            if (a === null || b === null) return null;
            if (typeof a === 'boolean') a = a ? -1 : 0;
            if (typeof b === 'boolean') b = b ? -1 : 0;
            if (isObject(a)) a = toStr(a);
            if (isObject(b)) b = toStr(b);
            if (a === undefined && b === undefined) return 0;
            if (a === undefined) a = typeof b === 'string' ? '' : 0;
            if (b === undefined) b = typeof a === 'string' ? '' : 0;
            const an = typeof a === 'number';
            const bn = typeof b === 'number';
            if (an !== bn && literal) {
                const n = parseNumber(an ? b : a);
                if (n === n) {
                    if (an) b = n;
                    else a = n;
                    return a < b ? -1 : a > b ? 1 : 0;
                }
            }
            if (an !== bn) return an ? -1 : 1;
            return a < b ? -1 : a > b ? 1 : 0;
        }

        function copyValue(v) {
            if (!isArray(v)) return v;
            const out = [];
            for (let i = 0; i < v.length; i++) out[i] = copyValue(v[i]);
            return out;
        }

        function makeArray(bounds, dim) {
            const out = [];
            const size = bounds[dim] + 1;
            const inner = dim + 1 < bounds.length;
            for (let i = 0; i < size; i++) out[i] = inner ? makeArray(bounds, dim + 1) : undefined;
            return out;
        }

        function subscript(array, index) {
            const i = toLong(index);
            if (!isArray(array) || i < 0 || i >= array.length) throw vbError('Subscript out of range');
            return i;
        }

        // ---- case-insensitive members

        const nameMaps = new WeakMap(); // object or prototype -> lower-case name -> [real names]

        function namesOf(level) {
            const map = create(null);
            const names = getOwnPropertyNames(level);
            for (let i = 0; i < names.length; i++) {
                const l = lower(names[i]);
                const list = map[l] || (map[l] = []);
                list[list.length] = names[i];
            }
            apply(weakMapSet, nameMaps, [level, map]);
            return map;
        }

        // Best match along the chain: the exact name, then another spelling, each first among
        // enumerable members. A window has both "Document" (the interface, not enumerable) and
        // "document"; VBScript's Document means the latter.
        function searchChain(obj, name, wanted, fresh) {
            let exactHidden;
            let caseless;
            let caselessHidden;
            for (let level = obj; level !== null; level = getPrototypeOf(level)) {
                const map = (!fresh && apply(weakMapGet, nameMaps, [level])) || namesOf(level);
                const list = map[wanted];
                if (list === undefined) continue;
                for (let i = 0; i < list.length; i++) {
                    const real = list[i];
                    const d = getOwnPropertyDescriptor(level, real);
                    if (d === undefined) continue; // deleted since it was cached
                    if (real === name) {
                        if (d.enumerable) return real;
                        if (exactHidden === undefined) exactHidden = real;
                    } else if (d.enumerable) {
                        if (caseless === undefined) caseless = real;
                    } else if (caselessHidden === undefined) {
                        caselessHidden = real;
                    }
                }
            }
            if (caseless !== undefined) return caseless;
            return exactHidden !== undefined ? exactHidden : caselessHidden;
        }

        // The member's real name, or undefined if there is none in any letter case.
        function findMember(obj, name) {
            if (name in obj) {
                const d = descriptorOf(obj, name);
                if (d === undefined || d.enumerable) return name;
            }
            const wanted = lower(name);
            const real = searchChain(obj, name, wanted, false);
            // Names are cached; a miss may be a member added since.
            return real !== undefined ? real : searchChain(obj, name, wanted, true);
        }

        function descriptorOf(obj, name) {
            for (let level = obj; level !== null; level = getPrototypeOf(level)) {
                const d = getOwnPropertyDescriptor(level, name);
                if (d !== undefined) return d;
            }
            return undefined;
        }

        // A method is a function kept in a data property; an accessor yielding a function (an
        // event handler) is a property.
        function methodOf(obj, name) {
            const d = descriptorOf(obj, name);
            if (d === undefined) return undefined;
            const value = getOwnPropertyDescriptor(d, 'value');
            return value !== undefined && typeof value.value === 'function' ? value.value : undefined;
        }

        function requireObject(obj, name) {
            if (!isObject(obj)) throw vbError("Object required: '" + name + "'");
            return obj;
        }

        function memberOrFail(obj, name) {
            const real = findMember(obj, name);
            if (real === undefined) {
                throw vbError("Object doesn't support this property or method: '" + name + "'");
            }
            return real;
        }

        function getMember(obj, name) {
            requireObject(obj, name);
            const real = memberOrFail(obj, name);
            const method = methodOf(obj, real);
            return method ? apply(method, obj, []) : obj[real];
        }

        function callMember(obj, name, args) {
            requireObject(obj, name);
            const real = memberOrFail(obj, name);
            const method = methodOf(obj, real);
            if (method) return apply(method, obj, outgoingArgs(args));
            return invoke(obj[real], args, obj);
        }

        function setMember(obj, name, value) {
            requireObject(obj, name);
            const real = findMember(obj, name);
            putMember(obj, real === undefined ? name : real, value);
        }

        // value(args): call a function, index an array, or pick a collection's item.
        function invoke(value, args, self) {
            if (typeof value === 'function') return apply(value, self, outgoingArgs(args));
            if (args.length === 0) return value;
            if (isArray(value)) {
                let v = value;
                for (let i = 0; i < args.length; i++) v = v[subscript(v, args[i])];
                return v;
            }
            if (!isObject(value)) throw vbError('Type mismatch');
            if (args.length !== 1) throw vbError('Wrong number of arguments');
            return itemOf(value, args[0]);
        }

        function itemOf(collection, key) {
            let found;
            if (typeof key === 'number' || typeof key === 'boolean') {
                const index = roundEven(toNum(key));
                const item = methodOf(collection, 'item');
                found = item ? apply(item, collection, [index]) : collection[index];
            } else {
                const name = toStr(key);
                const named = methodOf(collection, 'namedItem');
                const item = methodOf(collection, 'item');
                if (named) found = apply(named, collection, [name]);
                else if (item) found = apply(item, collection, [name]);
                else found = collection[name];
            }
            return found === undefined ? null : found;
        }

        function setIndex(container, args, value) {
            if (!isArray(container)) throw vbError('Type mismatch: this is not an array');
            let v = container;
            for (let i = 0; i < args.length - 1; i++) v = v[subscript(v, args[i])];
            v[subscript(v, args[args.length - 1])] = value;
        }

        function each(value) {
            const out = [];
            if (isArray(value)) {
                for (let i = 0; i < value.length; i++) out[i] = value[i];
                return out;
            }
            if (!isObject(value) || typeof value.length !== 'number') {
                throw vbError('Object not a collection');
            }
            const item = methodOf(value, 'item');
            for (let i = 0; i < value.length; i++) {
                let v = value[i];
                if (v === undefined && item) v = apply(item, value, [i]);
                out[i] = v;
            }
            return out;
        }

        // ---- global names: variables, procedures, then the window's own members

        const variables = create(null);  // lower-case name -> {name, value}
        const procedures = create(null); // lower-case name -> {name, fn, argc}

        // Property descriptors without a prototype: a page that put 'get' or 'value' on
        // Object.prototype cannot change what they say.
        function accessorDescriptor(get, set) {
            const d = create(null);
            d.get = get;
            d.set = set;
            d.enumerable = true;
            d.configurable = true;
            return d;
        }

        function valueDescriptor(value, open) {
            const d = create(null);
            d.value = value;
            d.writable = open;
            d.enumerable = open;
            d.configurable = open;
            return d;
        }

        function makeVariable(name) {
            const cell = create(null);
            cell.name = name;
            cell.value = undefined;
            variables[lower(name)] = cell;
            // Visible to page scripts as window.<name>, unless the window already has that member.
            if (!(name in window)) {
                try {
                    const get = () => cell.value;
                    const set = (v) => { cell.value = v; };
                    defineProperty(window, name, accessorDescriptor(get, set));
                } catch (ignored) {
                    // A window that refuses the property keeps the variable to VBScript.
                }
            }
            return cell;
        }

        function callProcedure(p, args) {
            if (args.length !== p.argc) throw vbError("Wrong number of arguments: '" + p.name + "'");
            return apply(p.fn, undefined, args);
        }

        function windowMember(name) {
            return findMember(window, name);
        }

        const rt = create(null);

        rt.dim = (name, bounds) => {
            const cell = variables[lower(name)] || makeVariable(name);
            if (bounds) cell.value = makeArray(bounds, 0);
        };

        rt.get = (name) => {
            const l = lower(name);
            const cell = variables[l];
            if (cell) return cell.value;
            const p = procedures[l];
            if (p) return callProcedure(p, []);
            const real = windowMember(name);
            if (real === undefined) return undefined;
            const method = methodOf(window, real);
            return method ? apply(method, window, []) : window[real];
        };

        // A variable's own value: never calls.
        rt.ref = (name) => {
            const cell = variables[lower(name)];
            if (cell) return cell.value;
            const real = windowMember(name);
            return real === undefined ? undefined : window[real];
        };

        rt.call = (name, args) => {
            const l = lower(name);
            const cell = variables[l];
            if (cell) return invoke(cell.value, args, window);
            const p = procedures[l];
            if (p) return callProcedure(p, args);
            const real = windowMember(name);
            if (real === undefined) throw vbError("Type mismatch: '" + name + "'");
            const method = methodOf(window, real);
            return method ? apply(method, window, outgoingArgs(args))
                          : invoke(window[real], args, window);
        };

        rt.set = (name, value) => {
            const l = lower(name);
            const cell = variables[l];
            if (cell) {
                cell.value = value;
                return;
            }
            if (procedures[l]) throw vbError("Illegal assignment: '" + name + "'");
            const real = windowMember(name);
            if (real !== undefined) putMember(window, real, value);
            else makeVariable(name).value = value;
        };

        rt.isGlobal = (name) => {
            const l = lower(name);
            return !!(variables[l] || procedures[l]) || windowMember(name) !== undefined;
        };

        // A Sub or Function: a function of the window under its own name, callable from VBScript
        // under any spelling. A later definition replaces an earlier one.
        rt.proc = (name, argc, fn) => {
            const l = lower(name);
            const before = procedures[l];
            const p = create(null);
            p.name = before ? before.name : name;
            p.fn = fn;
            p.argc = argc;
            procedures[l] = p;
            variables[l] = undefined;
            const names = p.name === name ? [name] : [p.name, name];
            for (let i = 0; i < names.length; i++) {
                try {
                    defineProperty(window, names[i], valueDescriptor(fn, true));
                } catch (notConfigurable) {
                    try {
                        window[names[i]] = fn;
                    } catch (ignored) {
                        // Still callable from VBScript.
                    }
                }
            }
        };

        rt.getM = getMember;
        rt.callM = callMember;
        rt.setM = setMember;
        rt.invoke = (value, args) => invoke(value, args, undefined);
        rt.setIndex = setIndex;
        rt.each = each;
        rt.array = (bounds) => makeArray(bounds, 0);
        rt.copy = copyValue;
        rt.fail = failAt;
        rt.truth = truth;
        rt.num = (v) => toNum(v);
        rt.forGo = (counter, to, step) => {
            const n = toNum(counter);
            return step >= 0 ? n <= to : n >= to;
        };

        // ---- operators

        rt.cat = (a, b) => toStr(a) + toStr(b);
        rt.add = (a, b) => {
            if (a === null || b === null) return null;
            const as = typeof a === 'string';
            const bs = typeof b === 'string';
            if (as && (bs || b === undefined)) return a + (bs ? b : '');
            if (bs && a === undefined) return b;
            return checked(toNum(a) + toNum(b));
        };
        const numeric = (op) => (a, b) => {
            if (a === null || b === null) return null;
            return checked(op(toNum(a), toNum(b)));
        };
        rt.sub = numeric((x, y) => x - y);
        rt.mul = numeric((x, y) => x * y);
        rt.div = numeric((x, y) => {
            if (y === 0) throw vbError('Division by zero');
            return x / y;
        });
        rt.pow = numeric((x, y) => power(x, y));
        rt.idiv = (a, b) => {
            if (a === null || b === null) return null;
            const x = toLong(a);
            const y = toLong(b);
            if (y === 0) throw vbError('Division by zero');
            const q = x / y;
            return (q < 0 ? ceil(q) : floor(q)) + 0;
        };
        rt.mod = (a, b) => {
            if (a === null || b === null) return null;
            const x = toLong(a);
            const y = toLong(b);
            if (y === 0) throw vbError('Division by zero');
            return (x % y) + 0;
        };
        rt.neg = (a) => (a === null ? null : checked(0 - toNum(a)));
        rt.pos = (a) => a;

        const comparison = (test) => (a, b, literal) => {
            const c = compare(a, b, literal);
            return c === null ? null : test(c);
        };
        rt.eq = comparison((c) => c === 0);
        rt.ne = comparison((c) => c !== 0);
        rt.lt = comparison((c) => c < 0);
        rt.gt = comparison((c) => c > 0);
        rt.le = comparison((c) => c <= 0);
        rt.ge = comparison((c) => c >= 0);
        rt.is = (a, b) => ((a === null || a === undefined) && (b === null || b === undefined)) || a === b;

        rt.not = (a) => {
            if (a === null) return null;
            if (typeof a === 'boolean') return !a;
            return ~toLogic(a);
        };
        const isFalse = (v) => v === false || (typeof v === 'number' && v === 0);
        rt.and = (a, b) => {
            if (typeof a === 'boolean' && typeof b === 'boolean') return a && b;
            if (a === null || b === null) {
                const other = a === null ? b : a;
                return isFalse(other) ? other : null;
            }
            return toLogic(a) & toLogic(b);
        };
        rt.or = (a, b) => {
            if (typeof a === 'boolean' && typeof b === 'boolean') return a || b;
            if (a === null || b === null) {
                const other = a === null ? b : a;
                return other === true || other === -1 ? other : null;
            }
            return toLogic(a) | toLogic(b);
        };
        rt.xor = (a, b) => {
            if (typeof a === 'boolean' && typeof b === 'boolean') return a !== b;
            if (a === null || b === null) return null;
            return toLogic(a) ^ toLogic(b);
        };

        // ---- built-in functions

        const f = create(null);
        rt.f = f;

        const nullOr = (fn) => function (v) {
            return v === null ? null : apply(fn, undefined, arguments);
        };
        const notNull = (v) => {
            if (v === null) throw vbError('Invalid use of Null');
            return v;
        };
        function count(v) {
            const n = toLong(v);
            if (n < 0) throw vbError('Invalid procedure call or argument');
            return n;
        }
        function trimEnds(s, left, right) {
            let i = 0;
            let end = s.length;
            if (left) while (i < end && codeAt(s, i) === 32) i++;
            if (right) while (end > i && codeAt(s, end - 1) === 32) end--;
            return part(s, i, end);
        }
        function requireArray(v) {
            if (!isArray(v)) throw vbError('Type mismatch: not an array');
            return v;
        }

        f.len = nullOr((v) => toStr(v).length);
        f.left = nullOr((s, n) => part(toStr(s), 0, count(n)));
        f.right = nullOr((s, n) => {
            const t = toStr(s);
            const k = count(n);
            return part(t, k >= t.length ? 0 : t.length - k);
        });
        f.mid = nullOr(function (s, start, length) {
            const t = toStr(s);
            const from = toLong(start);
            if (from < 1) throw vbError('Invalid procedure call or argument');
            if (arguments.length < 3) return part(t, from - 1);
            return part(t, from - 1, from - 1 + count(length));
        });
        f.instr = function (a, b, c, d) {
            const hasStart = arguments.length >= 3;
            const start = hasStart ? notNull(a) : 1;
            const text = hasStart ? b : a;
            const sought = hasStart ? c : b;
            if (text === null || sought === null) return null;
            const from = toLong(start);
            if (from < 1) throw vbError('Invalid procedure call or argument');
            let t = toStr(text);
            let s = toStr(sought);
            if (arguments.length >= 4 && toLong(notNull(d)) === 1) {
                t = lower(t);
                s = lower(s);
            }
            if (from > t.length) return 0;
            if (s === '') return from;
            return find(t, s, from - 1) + 1;
        };
        f.ucase = nullOr((v) => upper(toStr(v)));
        f.lcase = nullOr((v) => lower(toStr(v)));
        f.trim = nullOr((v) => trimEnds(toStr(v), true, true));
        f.ltrim = nullOr((v) => trimEnds(toStr(v), true, false));
        f.rtrim = nullOr((v) => trimEnds(toStr(v), false, true));
        f.cstr = (v) => toStr(notNull(v));
        f.cint = (v) => toInteger(notNull(v), -32768, 32767);
        f.clng = (v) => toLong(notNull(v));
        f.cdbl = (v) => toNum(notNull(v));
        f.cbool = (v) => truth(notNull(v));
        f.isnumeric = (v) => {
            if (typeof v === 'number' || typeof v === 'boolean' || v === undefined) return true;
            if (typeof v !== 'string') return false;
            const n = parseNumber(v);
            return n === n;
        };
        f.chr = (v) => {
            const n = toLong(v);
            if (n < 0 || n > 0xffff) throw vbError('Invalid procedure call or argument');
            return fromCharCode(n);
        };
        f.asc = (v) => {
            const s = toStr(notNull(v));
            if (s === '') throw vbError('Invalid procedure call or argument');
            return codeAt(s, 0);
        };
        f.now = () => {
            const d = new DateCtor();
            const p = [];
            for (let i = 0; i < dateParts.length; i++) p[i] = apply(dateParts[i], d, []);
            const two = (n) => (n < 10 ? '0' : '') + n;
            return p[0] + '/' + (p[1] + 1) + '/' + p[2] + ' ' + p[3] + ':' + two(p[4]) + ':' + two(p[5]);
        };
        // The page's current alert (or confirm, for a box with a choice): a page that silenced
        // its dialogs shows nothing.
        f.msgbox = (prompt, buttons) => {
            const text = toStr(prompt);
            const kind = buttons === undefined ? 0 : toLong(buttons) & 7;
            if (kind === 0 || kind > 5) {
                const alert = window.alert;
                if (typeof alert === 'function') apply(alert, window, [text]);
                return 1;
            }
            const confirm = window.confirm;
            const yes = typeof confirm === 'function' ? !!apply(confirm, window, [text]) : false;
            const answers = [null, [1, 2], [4, 3], [6, 2], [6, 7], [4, 2]][kind];
            return yes ? answers[0] : answers[1];
        };
        f.ubound = (v, dim) => {
            let a = requireArray(v);
            const d = dim === undefined ? 1 : toLong(dim);
            if (d < 1) throw vbError('Subscript out of range');
            for (let i = 1; i < d; i++) {
                if (!isArray(a[0])) throw vbError('Subscript out of range');
                a = a[0];
            }
            return a.length - 1;
        };
        f.lbound = (v) => {
            requireArray(v);
            return 0;
        };
        f.isempty = (v) => v === undefined;
        f.isnull = (v) => v === null;
        f.isarray = (v) => isArray(v);
        f.isobject = (v) => isObject(v);
        f.abs = nullOr((v) => abs(toNum(v)));
        f.int = nullOr((v) => floor(toNum(v)) + 0);
        f.fix = nullOr((v) => {
            const n = toNum(v);
            return (n < 0 ? ceil(n) : floor(n)) + 0;
        });
        f.replace = nullOr(function (text, sought, by, start, times, mode) {
            let t = toStr(text);
            const s = toStr(notNull(sought));
            const r = toStr(notNull(by));
            const from = arguments.length >= 4 ? toLong(start) : 1;
            let left = arguments.length >= 5 ? toLong(times) : -1;
            if (from < 1 || left < -1) throw vbError('Invalid procedure call or argument');
            const caseless = arguments.length >= 6 && toLong(mode) === 1;
            t = part(t, from - 1);
            if (s === '' || left === 0) return t;
            const hay = caseless ? lower(t) : t;
            const needle = caseless ? lower(s) : s;
            let out = '';
            let at = 0;
            for (let hit = find(hay, needle, 0); hit >= 0 && left !== 0; hit = find(hay, needle, at)) {
                out += part(t, at, hit) + r;
                at = hit + s.length;
                if (left > 0) left--;
            }
            return out + part(t, at);
        });
        f.split = function (text, delimiter, limit, mode) {
            const t = toStr(notNull(text));
            const d = arguments.length >= 2 ? toStr(notNull(delimiter)) : ' ';
            let left = arguments.length >= 3 ? toLong(limit) : -1;
            const caseless = arguments.length >= 4 && toLong(mode) === 1;
            const out = [];
            if (t === '') return out;
            if (d === '' || left === 1) {
                out[0] = t;
                return out;
            }
            const hay = caseless ? lower(t) : t;
            const needle = caseless ? lower(d) : d;
            let at = 0;
            for (let hit = find(hay, needle, 0); hit >= 0 && left !== 1; hit = find(hay, needle, at)) {
                out[out.length] = part(t, at, hit);
                at = hit + d.length;
                if (left > 0) left--;
            }
            out[out.length] = part(t, at);
            return out;
        };
        f.join = function (list, delimiter) {
            const a = requireArray(list);
            const d = arguments.length >= 2 ? toStr(notNull(delimiter)) : ' ';
            let out = '';
            for (let i = 0; i < a.length; i++) out += (i ? d : '') + toStr(a[i]);
            return out;
        };
        f.round = nullOr(function (v, digits) {
            const n = toNum(v);
            const k = arguments.length >= 2 ? count(digits) : 0;
            const scale = power(10, k);
            const x = n * scale;
            // A tie within floating-point noise still rounds to even (Round(2.5) = 2).
            const f0 = floor(x);
            const diff = x - f0;
            let r;
            if (abs(diff - 0.5) < 1e-9) r = f0 % 2 === 0 ? f0 : f0 + 1;
            else r = diff > 0.5 ? f0 + 1 : f0;
            return r / scale + 0;
        });
        f.space = (v) => {
            let out = '';
            for (let n = count(v); n > 0; n--) out += ' ';
            return out;
        };
        f.hex = nullOr((v) => {
            let n = toLong(v);
            if (n < 0) n += n >= -32768 ? 0x10000 : 0x100000000;
            return upper(apply(numberToString, n, [16]));
        });

        defineProperty(window, '__quelvoVbsRt', valueDescriptor(rt, false));
        return rt;
    }

    const RUNTIME_SOURCE = '(' + installRuntime.toString() + ')';

