console.log("拡張子ごとに整理");
