// The receipt of bench_escpos_encode encoded by the npm package esc-pos-encoder (3.x), the
// common JavaScript encoder, for comparison: documents per second for the encoder alone (the
// receipt's blocks already in memory), for the payload text to bytes (JSON.parse first), and
// for the encoder alone used as lightly as it can be (rows padded beforehand, no tables).
// Not part of the build or of CTest. From the project root, with the package installed in a
// folder of its own:
//
//   npm install --prefix /tmp/esc-pos-encoder esc-pos-encoder@3.0.0
//   build/tests/bench_escpos_encode --payload > /tmp/receipt-payload.json
//   ESC_POS_ENCODER_DIR=/tmp/esc-pos-encoder node tests/printing/bench_esc_pos_encoder.mjs \
//     /tmp/receipt-payload.json
//
// scripts/bench_print_path.sh runs it in turns with the C++ benchmark.

import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.env.ESC_POS_ENCODER_DIR;
const payloadFile = process.argv[2];
if (!folder || !payloadFile) {
    console.error('usage: ESC_POS_ENCODER_DIR=<folder with node_modules/esc-pos-encoder> '
        + 'node bench_esc_pos_encoder.mjs <payload.json>');
    process.exit(2);
}
let EscPosEncoder;
try {
    EscPosEncoder = createRequire(join(folder, 'package.json'))('esc-pos-encoder');
} catch (error) {
    console.error(`esc-pos-encoder is not installed under ${folder}: ${error.message}`);
    console.error('install it with: npm install --prefix ' + folder + ' esc-pos-encoder@3.0.0');
    process.exit(2);
}

const columns = 48; // 80 mm paper, as the C++ benchmark prints

function pad(text, width, align) {
    if (text.length >= width)
        return text;
    const spare = width - text.length;
    const before = align === 'right' ? spare : align === 'center' ? Math.floor(spare / 2) : 0;
    return ' '.repeat(before) + text + ' '.repeat(spare - before);
}

// The item's columns as the terminal sizes them: shares of the line, the last one the rest.
function columnWidths(block) {
    let given = 0;
    return block.columns.map((column, i) => {
        const last = i === block.columns.length - 1;
        const width = last ? columns - given : Math.floor(columns * column.width / 100);
        given += width;
        return { width, align: column.align ?? 'left' };
    });
}

// The same layout the terminal prints: key/value rows as two columns, items as three. With
// `asLines`, each row is padded here and printed as one line: the package's lightest use (no
// table), for a lower bound of its cost (one character is one column: the text is Western).
function encode(payload, asLines = false) {
    const encoder = new EscPosEncoder({ columns, codepageMapping: 'epson' });
    // One fixed code page: the receipt is Western text, and 'auto' (a search per text) runs
    // about ten times slower.
    encoder.initialize().codepage('cp850');
    for (const block of payload.document.blocks) {
        switch (block.type) {
        case 'text':
            encoder.align(block.align ?? 'left').bold(!!block.bold);
            if (block.size === 'large')
                encoder.size(2, 2);
            encoder.line(block.text).size(1, 1).bold(false).align('left');
            break;
        case 'key_value': {
            const room = columns - block.right.length - 1;
            if (asLines) {
                encoder.line(pad(block.left, room, 'left') + ' ' + block.right);
            } else {
                encoder.table([{ width: room, align: 'left' },
                    { width: columns - room, align: 'right' }], [[block.left, block.right]]);
            }
            break;
        }
        case 'item': {
            const widths = columnWidths(block);
            if (asLines) {
                encoder.line(block.columns.map((column, i) =>
                    pad(column.text, widths[i].width, widths[i].align)).join('').trimEnd());
            } else {
                encoder.table(widths, [block.columns.map((column) => column.text)]);
            }
            break;
        }
        case 'separator':
            if (asLines)
                encoder.line((block.text === 'solid' ? '=' : '-').repeat(columns));
            else
                encoder.rule({ style: block.text === 'solid' ? 'double' : 'single' });
            break;
        case 'qr':
            encoder.align('center').qrcode(block.data, 2, 5, 'l').align('left');
            break;
        }
    }
    return encoder.newline().newline().cut('partial').encode();
}

function rate(run) {
    const rates = [];
    for (let round = 0; round < 5; ++round) {
        const start = process.hrtime.bigint();
        let documents = 0;
        let elapsed = 0n;
        while (elapsed < 1_000_000_000n) {
            for (let i = 0; i < 16; ++i)
                run();
            documents += 16;
            elapsed = process.hrtime.bigint() - start;
        }
        rates.push(documents * 1e9 / Number(elapsed));
    }
    rates.sort((a, b) => a - b);
    return `median ${Math.round(rates[2])}, best ${Math.round(rates[4])}`;
}

const text = readFileSync(payloadFile, 'utf8');
const payload = JSON.parse(text);
console.log(`bytes per document: ${encode(payload).length}, payload bytes: ${text.length}`);
let sink = 0;
console.log(`encode: documents per second: ${rate(() => { sink += encode(payload).length; })}`);
console.log(`payload: documents per second: ${rate(() => { sink += encode(JSON.parse(text)).length; })}`);
console.log(`encode as padded lines: documents per second: ${rate(() => { sink += encode(payload, true).length; })}`);
process.exit(sink > 0 ? 0 : 1);
