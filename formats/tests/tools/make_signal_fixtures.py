#!/usr/bin/env python3
"""Writes the signal-script fixtures: script files with CR LF line ends, the listings worked
out by hand from the listing rules (golden/*.lst, CR LF), one script per compile error
(errors/*.dat), and a Windows-1251 script file made with iconv."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "signal")
HEADER = "SIMISA@@@@@@@@@@JINX0s1t______\r\n\r\n"  # 32 characters that are never searched


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


def script_file(name, statements):
    return HEADER + "SCRIPT " + name + "\r\n" + crlf(statements) + "\r\n"


GOLDEN = {
    # The worked example of the listing rules.
    "example": (
        ["extern float block_state ();",
         "extern float state;",
         "float bs;",
         "bs = block_state ();",
         "if (bs ==# BLOCK_CLEAR) state = SIGASP_CLEAR_1;",
         "else state = SIGASP_STOP;"],
        ["CALL block_state,BX", "MOV bs,BX", "MOV AX,bs", "MOV BX,0", "CMPE AX,BX", "JZ if0",
         "MOV BX,6", "MOV state,BX", "JMP else0", ":if0", "MOV BX,0", "MOV state,BX", ":else0"]),
    # Precedence: assignment, then && and ||, then comparisons, then unary operators.
    "logic": (
        ["float ok; float a; float b;",
         "ok = a == 1 && !b;"],
        ["MOV BX,a", "MOV CX,1", "CMPEF BX,CX", "MOV DX,b", "NOT DX", "MOV CX,DX", "AND BX,CX",
         "MOV ok,BX"]),
    # Calls: each argument pushed; an inner call takes the values pushed before it.
    "calls": (
        ["extern float next_sig_lr (); extern float block_state ();",
         "float xv; float va; float vb;",
         "xv = next_sig_lr (va, block_state (vb));"],
        ["MOV BX,va", "PUSH BX", "MOV BX,vb", "PUSH BX", "CALL block_state,BX", "PUSH BX",
         "CALL next_sig_lr,BX", "MOV xv,BX"]),
    # An else-if chain nests one depth deeper.
    "else_chain": (
        ["float va; float vb; float xv;",
         "if (va) { xv = 1; } else if (vb) { xv = 2; } else { xv = 3; }"],
        ["MOV AX,va", "JZ if0", "MOV BX,1", "MOV xv,BX", "JMP else0", ":if0",
         "MOV AX,vb", "JZ if1", "MOV BX,2", "MOV xv,BX", "JMP else1", ":if1",
         "MOV BX,3", "MOV xv,BX", ":else1", ":else0"]),
    # Unary operators, a bracketed group and whole-number comparisons.
    "unary": (
        ["float va; float vb; float dv; float rv; float nv;",
         "dv = -va;",
         "rv = #va;",
         "nv = !(va ==# 2 || vb <# 3);"],
        ["MOV CX,va", "NEG CX", "MOV BX,CX", "MOV dv,BX",
         "MOV CX,va", "ROUND CX", "MOV BX,CX", "MOV rv,BX",
         "MOV CX,va", "MOV DX,2", "CMPE CX,DX", "MOV DX,vb", "MOV EX,3", "CMPL DX,EX",
         "OR CX,DX", "NOT CX", "MOV BX,CX", "MOV nv,BX"]),
    # Comments: an RTS comment stays code, other comments vanish; enumerated names.
    "comments": (
        ["float va; float vb; float vc;",
         "/*RTS# va = SIGASP_CLEAR_2; */",
         "/* vb = 1; */",
         "// vc = 1;",
         "if (SIGFEAT_USER2 >= va) return;"],
        ["MOV BX,7", "MOV va,BX", "MOV AX,2", "MOV BX,va", "CMPGEF AX,BX", "JZ if0", "RET",
         "JMP else0", ":if0", ":else0"]),
    # Declarations: an initial value goes through AX; "float a, b;" declares a only.
    "declarations": (
        ["extern float state;",
         "float v = 10;",
         "float w;",
         "float a, b;",
         "state = SIGASP_STOP_AND_PROCEED;"],
        ["MOV AX,10", "MOV v,AX", "MOV BX,1", "MOV state,BX"]),
    # All twelve comparisons.
    "comparisons": (
        ["float va; float vb; float vc;",
         "vc = va ==# vb; vc = va !=# vb; vc = va ># vb; vc = va >=# vb; vc = va <# vb;",
         "vc = va <=# vb; vc = va == vb; vc = va != vb; vc = va > vb; vc = va >= vb;",
         "vc = va < vb; vc = va <= vb;"],
        [line for op in ["CMPE", "CMPNE", "CMPG", "CMPGE", "CMPL", "CMPLE",
                         "CMPEF", "CMPNEF", "CMPGF", "CMPGEF", "CMPLF", "CMPLEF"]
         for line in ["MOV BX,va", "MOV CX,vb", op + " BX,CX", "MOV vc,BX"]]),
}

# One script per compile error; the expected text is the file name's entry in the test.
ERRORS = {
    "declaration_without_a_name": ["float ;"],
    "if_without_a_statement": ["float va;", "if (va)"],
    "else_without_a_statement": ["float va; float xv;", "if (va) xv = 1; else xv = 2"],
    "statement_without_semicolon": ["float xv;", "xv = 1"],
    "unbalanced_call_brackets": ["xv = f1 (g1 (va, vb), vc);"],
    "unbalanced_brackets": ["xv = (va;"],
    "unknown_operator": ["xv = va & vb;"],
    "more_than_8_registers": [
        "xv = va == (vb == (vc == (dv == (e1 == (f1 == (g1 == (h1 == i1)))))));"],
    "operands_without_an_operator": ["xv = va vb vc;"],
    "an_operator_alone": ["xv = (!);"],
    "operator_without_a_right_operand": ["xv = va ==;"],
    "assignment_to_a_non_variable": ["(va) = vb;"],
    "call_of_unknown_function": ["float xv;", "xv = fa ();"],
    "unknown_name": ["float xv;", "xv = zz;"],
}


def write(path, text, encoding="ascii"):
    with open(path, "w", encoding=encoding, newline="") as f:
        f.write(text)


def main():
    for name, (statements, listing) in GOLDEN.items():
        write(os.path.join(DATA, "golden", name + ".dat"), script_file(name, statements))
        write(os.path.join(DATA, "golden", name + ".lst"), crlf(listing))
    for name, statements in ERRORS.items():
        write(os.path.join(DATA, "errors", name + ".dat"), script_file(name, statements))

    # Cyrillic SCRIPT names as RTS content writes them: Windows-1251 bytes.
    utf8 = (HEADER +
            "SCRIPT Проходной\r\n"
            "extern float state;\r\n"
            "state = SIGASP_CLEAR_1;\r\n"
            "SCRIPT ВХОДНОЙ_Ё\r\n"
            "extern float state;\r\n"
            "state = SIGASP_STOP;\r\n")
    src = os.path.join(DATA, "cyrillic_utf8.tmp")
    write(src, utf8, "utf-8")
    with open(os.path.join(DATA, "cyrillic_1251.dat"), "wb") as out:
        subprocess.run(["iconv", "-f", "UTF-8", "-t", "WINDOWS-1251", src], stdout=out, check=True)
    os.remove(src)


if __name__ == "__main__":
    main()
