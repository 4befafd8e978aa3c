// The VBScript translator, part 5 of 5 (joined in name order): the entry point; closes the
// closure the first part opened.
    // ------------------------------------------------------------------ entry point

    function translate(source) {
        try {
            if (typeof source !== 'string') return { ok: false, error: 'line 1: the script is not text' };
            const tokens = tokenize(source);
            const program = new Parser(tokens).parseProgram();
            return { ok: true, js: new Generator(program, tokens).generate() };
        } catch (e) {
            if (e instanceof CompileError) return { ok: false, error: 'line ' + e.line + ': ' + e.message };
            let reason = 'error';
            try {
                reason = e instanceof RangeError ? 'the script is nested too deeply'
                                                 : String(e && e.message);
            } catch (ignored) {
                // keep the generic reason
            }
            return { ok: false, error: 'line 1: cannot translate: ' + reason };
        }
    }

    return Object.freeze({ translate });
})();
