// Validates one glTF or GLB file with the glTF 2.0 validator and prints its findings.
// Usage: node validate.js FILE. Exit status 0 when the validator reports no error, 1 when it
// does, 2 when the file cannot be read or validated at all, or the validator is not installed.
'use strict';
const fs = require('fs');

// Node itself exits with 1 on a missing module, which would read as "errors found".
let validator;
try {
    validator = require('gltf-validator');
} catch (error) {
    console.error(`the glTF validator is not installed (${error.code}): run scripts/install-deps.sh test`);
    process.exit(2);
}

const SEVERITY = ['error', 'warning', 'info', 'hint'];

async function main(path) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(path)), {
        uri: path,
        maxIssues: 0,
        writeTimestamp: false,
    });
    const issues = report.issues;
    console.log(`errors: ${issues.numErrors}, warnings: ${issues.numWarnings}, ` +
                `infos: ${issues.numInfos}, hints: ${issues.numHints}`);
    for (const message of issues.messages) {
        console.log(`${SEVERITY[message.severity]} ${message.code} at ${message.pointer}: ` +
                    message.message);
    }
    const info = report.info;
    console.log(`draw calls: ${info.drawCallCount}, vertices: ${info.totalVertexCount}, ` +
                `triangles: ${info.totalTriangleCount}`);
    return issues.numErrors === 0 ? 0 : 1;
}

if (process.argv.length !== 3) {
    console.error('usage: node validate.js FILE');
    process.exit(2);
}
main(process.argv[2]).then((status) => process.exit(status), (error) => {
    console.error(`cannot validate ${process.argv[2]}: ${error}`);
    process.exit(2);
});
